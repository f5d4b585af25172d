#include "platform/widgets/ProListBox.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <algorithm>

#include "platform/base/Sjis.h"
#include "platform/widgets/SjisQt.h"

// Whether a line holds the text, compared as CompareText compares, at the
// start of each of its characters (never inside a two-byte one).
static bool HoldsText(std::string_view line, std::string_view text) {
    if (text.empty()) return true;
    for (std::size_t i = 0; i + text.size() <= line.size(); i += CharLength(line, i))
        if (SameText(line.substr(i, text.size()), text)) return true;
    return false;
}

// The rows of a TSortedLines, all of them or those that hold the filter
// text. It counts the lines itself, so that each change reported after the
// fact still reaches the view as one row in or out.
class TSortedLinesModel : public QAbstractListModel {
public:
    TSortedLinesModel(QObject* parent, const TSortedLines* lines)
        : QAbstractListModel(parent), FLines(lines), FCount(lines->SortedCount()) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : Filtered() ? static_cast<int>(FRows.size()) : FCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
        const int line = LineOf(index.row());
        if (line >= FLines->SortedCount()) return {};
        return SjisToQString(FLines->SortedLine(line));
    }

    // Typing in the list looks for the next line that begins with the typed
    // text. Compared as bytes, case folded, so that no line is converted.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        if (role != Qt::DisplayRole || hits != 1 || (flags & ~Qt::MatchWrap) != Qt::MatchStartsWith ||
            !start.isValid())
            return QAbstractListModel::match(start, role, value, hits, flags);
        const std::string typed = QStringToSjis(value.toString());
        const int count = rowCount();
        if (count == 0) return {};
        const int end = (flags & Qt::MatchWrap) ? start.row() + count : count;
        for (int i = start.row(); i < end; ++i) {
            const int row = i % count;
            // The lines may have changed ahead of their report.
            if (LineOf(row) >= FLines->SortedCount()) continue;
            const std::string& line = FLines->SortedLine(LineOf(row));
            if (line.size() >= typed.size() && SameText(std::string_view(line).substr(0, typed.size()), typed))
                return {index(row)};
        }
        return {};
    }

    int LineCount() const { return FCount; }
    bool Filtered() const { return FFiltered; }
    // The line shown in a row, and the row of a line (-1 when it is not shown).
    int LineOf(int row) const { return Filtered() ? FRows[static_cast<std::size_t>(row)] : row; }
    int RowOf(int line) const {
        if (!Filtered()) return line >= 0 && line < FCount ? line : -1;
        const auto at = std::lower_bound(FRows.begin(), FRows.end(), line);
        return at != FRows.end() && *at == line ? static_cast<int>(at - FRows.begin()) : -1;
    }
    // The first row showing the line or one after it.
    int RowAtOrAfter(int line) const {
        if (!Filtered()) return line;
        return static_cast<int>(std::lower_bound(FRows.begin(), FRows.end(), line) - FRows.begin());
    }

    void SetLines(const TSortedLines* lines) {
        FLines = lines;
        Reset();
    }
    void SetFilter(std::string text, bool filtered, bool none) {
        beginResetModel();
        FFilter = std::move(text);
        FFiltered = filtered;
        FNone = none;
        FCount = FLines->SortedCount();
        Refilter();
        endResetModel();
    }
    const std::string& Filter() const { return FFilter; }

    void Inserted(int position) {
        if (!Filtered()) {
            beginInsertRows({}, position, position);
            ++FCount;
            endInsertRows();
            return;
        }
        ++FCount;
        const auto at = std::lower_bound(FRows.begin(), FRows.end(), position);
        for (auto i = at; i != FRows.end(); ++i) ++*i;
        if (FNone || !HoldsText(FLines->SortedLine(position), FFilter)) return;
        const int row = static_cast<int>(at - FRows.begin());
        beginInsertRows({}, row, row);
        FRows.insert(FRows.begin() + row, position);
        endInsertRows();
    }
    void Removed(int position) {
        if (!Filtered()) {
            beginRemoveRows({}, position, position);
            --FCount;
            endRemoveRows();
            return;
        }
        --FCount;
        auto at = std::lower_bound(FRows.begin(), FRows.end(), position);
        if (at != FRows.end() && *at == position) {
            const int row = static_cast<int>(at - FRows.begin());
            beginRemoveRows({}, row, row);
            at = FRows.erase(at);
            endRemoveRows();
        }
        for (auto i = at; i != FRows.end(); ++i) --*i;
    }
    void Reset() {
        beginResetModel();
        FCount = FLines->SortedCount();
        Refilter();
        endResetModel();
    }

private:
    void Refilter() {
        FRows.clear();
        if (!Filtered() || FNone) return;
        for (int i = 0; i < FCount; ++i)
            if (HoldsText(FLines->SortedLine(i), FFilter)) FRows.push_back(i);
    }

    const TSortedLines* FLines;
    int FCount;  // every line, shown or not
    std::string FFilter;
    bool FFiltered = false;
    bool FNone = false;  // a filter no line can hold
    std::vector<int> FRows;  // filtered: the lines shown, ascending
};

TProListBox::TProListBox(QWidget* parent, const QString& name)
    : QListView(parent), FModel(new TSortedLinesModel(this, &FOwn)) {
    setObjectName(name);
    setModel(FModel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line height for all: the view lays out 100,000 lines without asking for any.
    setUniformItemSizes(true);
    // A double click is one click and the double click: its release clicks no more.
    connect(this, &QAbstractItemView::clicked, this, [this] {
        if (!FDoubleClicking) emit lineClicked();
    });
}

TProListBox::~TProListBox() = default;

int TProListBox::Count() const { return FModel->LineCount(); }

const std::string& TProListBox::Strings(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("TProListBox::Strings");
    return FLines->SortedLine(index);
}

std::vector<std::string> TProListBox::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) lines.push_back(FLines->SortedLine(i));
    return lines;
}

int TProListBox::ShownCount() const { return FModel->rowCount(); }

std::vector<std::string> TProListBox::ShownLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < ShownCount(); ++row) lines.push_back(FLines->SortedLine(FModel->LineOf(row)));
    return lines;
}

void TProListBox::SetFilter(const QString& text) {
    // The selected line stays selected while it is shown.
    const int selected = ItemIndex();
    const std::string bytes = QStringToSjis(text);
    // A character code page 932 lacks is in no line: nothing is shown.
    const bool writable = SjisToQString(bytes) == text;
    FModel->SetFilter(bytes, !text.isEmpty(), !writable);
    SetItemIndex(selected);
    if (ItemIndex() >= 0) scrollTo(currentIndex());
}

bool TProListBox::IsShown(int index) const { return FModel->RowOf(index) >= 0; }

const std::string& TProListBox::Filter() const { return FModel->Filter(); }

bool TProListBox::Filtered() const { return FModel->Filtered(); }

int TProListBox::Add(const std::string& line) {
    auto& own = FOwn.Lines;
    auto at = std::upper_bound(own.begin(), own.end(), line,
                               [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    const int index = static_cast<int>(at - own.begin());
    own.insert(at, line);
    if (FLines == &FOwn) FModel->Inserted(index);
    return index;
}

void TProListBox::Delete(int index) {
    if (index < 0 || index >= static_cast<int>(FOwn.Lines.size())) return;
    FOwn.Lines.erase(FOwn.Lines.begin() + index);
    if (FLines == &FOwn) LineRemoved(index);
}

void TProListBox::Clear() {
    FOwn.Lines.clear();
    if (FLines == &FOwn) LinesReset();
}

void TProListBox::SetLines(const TSortedLines* lines) {
    FLines = lines ? lines : &FOwn;
    FModel->SetLines(FLines);
}

void TProListBox::LineInserted(int position) { FModel->Inserted(position); }

void TProListBox::LineRemoved(int position) {
    // Removing the selected line leaves no line selected (rather than its
    // neighbour, which a second delete would then take).
    const bool selected = position == ItemIndex();
    FModel->Removed(position);
    if (selected) SetItemIndex(-1);
}

void TProListBox::LinesReset() { FModel->Reset(); }

int TProListBox::ItemIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() < FModel->rowCount() ? FModel->LineOf(current.row()) : -1;
}

void TProListBox::SetItemIndex(int index) {
    const int row = FModel->RowOf(index);
    if (row < 0) {
        selectionModel()->clear();
        setCurrentIndex({});
        return;
    }
    setCurrentIndex(FModel->index(row));
}

void TProListBox::ScrollToTop(int index) {
    const int count = ShownCount();
    index = FModel->RowAtOrAfter(std::max(index, 0));
    if (count == 0) return;
    // Laid out first: a list not yet shown or just reset has no line places.
    doItemsLayout();
    if (index >= count) {
        scrollToBottom();
        return;
    }
    scrollTo(FModel->index(std::max(index, 0)), QAbstractItemView::PositionAtTop);
}

int TProListBox::TopIndex() const {
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? FModel->LineOf(top.row()) : -1;
}

QRect TProListBox::LineRect(int index) const {
    const int row = FModel->RowOf(index);
    return row < 0 ? QRect() : visualRect(FModel->index(row));
}

void TProListBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Find)) {
        emit findRequested();
        return;
    }
    const QString text = event->text();
    int key = 0;
    if (event->key() == Qt::Key_Escape)
        key = 27;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = 13;
    else if (text.size() == 1)
        key = text.at(0).unicode();
    if (key) emit keyPressed(key);
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    if (ItemIndex() != before && ItemIndex() >= 0) emit lineClicked();
}

void TProListBox::mousePressEvent(QMouseEvent* event) {
    FDoubleClicking = false;
    QListView::mousePressEvent(event);
}

void TProListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    FDoubleClicking = true;
    QListView::mouseDoubleClickEvent(event);
}

void TProListBox::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    FDoubleClicking = false;
}

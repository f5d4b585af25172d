/*
 * Shows a sorted set of lines in a single-selection list view: either the box's own lines or a
 * TSortedLines set from outside. The model reads rows straight from that set but keeps its own row
 * count. So whoever changes an outside set must report each change afterwards through
 * LineInserted, LineRemoved or LinesReset; Add, Delete and Clear report changes to the own lines
 * only while those are shown. Keys and clicks are turned into the keyPressed and lineClicked
 * signals.
 */
#include "platform/ProListBox.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <algorithm>

#include "platform/Sjis.h"
#include "platform/SjisQt.h"

// The rows of a TSortedLines. It counts the rows itself, so that each change
// reported after the fact still reaches the view as one row in or out.
class TSortedLinesModel : public QAbstractListModel {
public:
    TSortedLinesModel(QObject* parent, const TSortedLines* lines)
        : QAbstractListModel(parent), FLines(lines), FCount(lines->SortedCount()) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : FCount; }
    QVariant data(const QModelIndex& index, int role) const override {
        // Checked against the set's own count, not FCount, since FCount may still hold a row count
        // from before a change was reported.
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= FLines->SortedCount()) return {};
        return SjisToQString(FLines->SortedLine(index.row()));
    }

    // Typing in the list looks for the next line that begins with the typed
    // text. Compared as bytes, case folded, so that no line is converted.
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                          Qt::MatchFlags flags) const override {
        // Only the single-hit starts-with search that typing uses, with or without wrap, is
        // handled here; every other search goes to Qt's own match.
        if (role != Qt::DisplayRole || hits != 1 || (flags & ~Qt::MatchWrap) != Qt::MatchStartsWith ||
            !start.isValid())
            return QAbstractListModel::match(start, role, value, hits, flags);
        const std::string typed = QStringToSjis(value.toString());
        // The smaller count keeps every read inside both the view's rows and the set. With wrap,
        // start row 8 and count 10 checks rows 8, 9, 0 and so on up to 7; with count 0 the loop
        // does not run.
        const int count = std::min(FCount, FLines->SortedCount());
        const int end = (flags & Qt::MatchWrap) ? start.row() + count : count;
        for (int i = start.row(); i < end; ++i) {
            const int row = i % count;
            const std::string& line = FLines->SortedLine(row);
            // Only the first typed.size() bytes are compared, so a line shorter than the typed
            // text never matches.
            if (line.size() >= typed.size() && SameText(std::string_view(line).substr(0, typed.size()), typed))
                return {index(row)};
        }
        return {};
    }

    void SetLines(const TSortedLines* lines) {
        FLines = lines;
        Reset();
    }
    // One call per line, after it is already in the set, so that FCount and the set agree again
    // once the call returns.
    void Inserted(int position) {
        beginInsertRows({}, position, position);
        ++FCount;
        endInsertRows();
    }
    void Removed(int position) {
        beginRemoveRows({}, position, position);
        --FCount;
        endRemoveRows();
    }
    void Reset() {
        beginResetModel();
        FCount = FLines->SortedCount();
        endResetModel();
    }

private:
    const TSortedLines* FLines;
    int FCount;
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

int TProListBox::Count() const { return FModel->rowCount(); }

const std::string& TProListBox::Strings(int index) const {
    // Count is the model's count, so a row the view has not yet been told of is refused too.
    if (index < 0 || index >= Count()) throw std::out_of_range("TProListBox::Strings");
    return FLines->SortedLine(index);
}

std::vector<std::string> TProListBox::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(Count()));
    for (int i = 0; i < Count(); ++i) lines.push_back(FLines->SortedLine(i));
    return lines;
}

int TProListBox::Add(const std::string& line) {
    auto& own = FOwn.Lines;
    // upper_bound places a new line after every line that compares equal, so equal lines stay in
    // the order they were added; adding "b" to {"a","c"} gives index 1.
    auto at = std::upper_bound(own.begin(), own.end(), line,
                               [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    const int index = static_cast<int>(at - own.begin());
    own.insert(at, line);
    if (FLines == &FOwn) FModel->Inserted(index);
    return index;
}

void TProListBox::Delete(int index) {
    // An index outside the own lines is ignored, even while an outside set is shown.
    if (index < 0 || index >= static_cast<int>(FOwn.Lines.size())) return;
    FOwn.Lines.erase(FOwn.Lines.begin() + index);
    if (FLines == &FOwn) LineRemoved(index);
}

void TProListBox::Clear() {
    FOwn.Lines.clear();
    if (FLines == &FOwn) LinesReset();
}

void TProListBox::SetLines(const TSortedLines* lines) {
    // A null set means the box's own lines again; the model is reset in either case.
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
    return current.isValid() ? current.row() : -1;
}

void TProListBox::SetItemIndex(int index) {
    if (index < 0 || index >= Count()) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(FModel->index(index));
}

void TProListBox::ScrollToTop(int index) {
    const int count = Count();
    if (count == 0) return;
    // Laid out first: a list not yet shown or just reset has no line places.
    doItemsLayout();
    // An index past the end scrolls to the bottom, and a negative one scrolls to the first line.
    if (index >= count) {
        scrollToBottom();
        return;
    }
    scrollTo(FModel->index(std::max(index, 0)), QAbstractItemView::PositionAtTop);
}

int TProListBox::TopIndex() const {
    // The row under the viewport's top-left corner; -1 when no line is drawn there.
    const QModelIndex top = indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : -1;
}

QRect TProListBox::LineRect(int index) const { return visualRect(FModel->index(index)); }

void TProListBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // Escape gives 27, Return or Enter gives 13, and any other single-character text gives its
    // code; 0 means no keyPressed signal.
    int key = 0;
    if (event->key() == Qt::Key_Escape)
        key = 27;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = 13;
    else if (text.size() == 1)
        key = text.at(0).unicode();
    // Emitted before the view handles the key, so the handler still sees the old selection.
    if (key) emit keyPressed(key);
    const int before = ItemIndex();
    QListView::keyPressEvent(event);
    // A key that moves the selection to another line counts as a click on it.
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
    // Cleared only after the base handler, because the clicked signal of a double click's release
    // is emitted inside that handler and must still see the flag.
    FDoubleClicking = false;
}

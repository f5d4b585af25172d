#pragma once
// The sorted list box: shows lines of code page 932 bytes in ascending
// CompareText order, converted as they come on screen. The lines are its own
// (Add, Delete, Clear) or held elsewhere (SetLines), in which case their
// owner reports each change; either way nothing is built for the lines that
// are not shown.
#include <QListView>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/SortedLines.h"

class TSortedLinesModel;

class TProListBox : public QListView {
    Q_OBJECT
public:
    explicit TProListBox(QWidget* parent = nullptr, const QString& name = {});
    ~TProListBox() override;

    int Count() const;
    const std::string& Strings(int index) const;
    std::vector<std::string> Lines() const;
    // Every line counts above, shown or not; positions (here and below) are
    // positions among all the lines.
    // The lines shown: those that hold the filter text, or all.
    int ShownCount() const;
    std::vector<std::string> ShownLines() const;
    // Shows only the lines that hold `text`, compared as CompareText
    // compares; an empty text shows every line again. A text code page 932
    // cannot write shows none.
    void SetFilter(const QString& text);
    // Whether line `index` is shown (the filter holds it, or there is none).
    bool IsShown(int index) const;
    // The filter text as code page 932 bytes.
    const std::string& Filter() const;
    bool Filtered() const;
    // Own lines: inserts at the sorted place (after equal lines); returns the position.
    int Add(const std::string& line);
    // Own lines. Deleting the selected line leaves none selected.
    void Delete(int index);
    void Clear();

    // Shows lines held elsewhere; nullptr goes back to the own lines.
    void SetLines(const TSortedLines* lines);
    // What the owner of the lines reports, after the change.
    void LineInserted(int position);
    // Removing the selected line leaves none selected.
    void LineRemoved(int position);
    void LinesReset();

    // The selected position, or -1. A line the filter hides is not selected.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Scrolls so that line `index` is the top line, as far as the lines
    // below it allow; an index past the end shows the end.
    void ScrollToTop(int index);
    // The line at the top of the view, or -1 when there is none.
    int TopIndex() const;
    // Where line `index` is drawn, in viewport coordinates.
    QRect LineRect(int index) const;

signals:
    // A typed character (27 for Escape, 13 for Enter), as a key press reports it.
    void keyPressed(int key);
    // The user picked a line: a click on a line, or a key that moved the
    // selection (what a list box reports as its click).
    void lineClicked();
    // Ctrl+F (the platform's find keys) in the list.
    void findRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class TOwnLines : public TSortedLines {
    public:
        int SortedCount() const override { return static_cast<int>(Lines.size()); }
        const std::string& SortedLine(int position) const override { return Lines.at(position); }
        std::vector<std::string> Lines;
    };

    TOwnLines FOwn;
    const TSortedLines* FLines = &FOwn;
    TSortedLinesModel* FModel;
    bool FDoubleClicking = false;  // between a double click and its release
};

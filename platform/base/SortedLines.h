#pragma once
// Lines in a sorted order, held by someone else: what a sorted list box shows.
#include <string>

class TSortedLines {
public:
    virtual ~TSortedLines() = default;
    virtual int SortedCount() const = 0;
    // Position from 0 to SortedCount() - 1.
    virtual const std::string& SortedLine(int position) const = 0;
};

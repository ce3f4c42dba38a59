#pragma once
// RowCursor: the rows of one table in a fixed order with a current row, as a browsing window moves
// through them without knowing the table or its columns. The position is before the first row (bof),
// on a row, or past the last (eof); an empty table is at both ends at once. Moves, deletes and
// bookmarks raise RuntimeError as the store does (3021 with no current row, 3159 for a bookmark no
// longer held). Implemented by the store's typed tables; the browsing code lives above the store.

#include <cstdint>

namespace vellumo {

class RowCursor {
public:
    virtual ~RowCursor() = default;

    virtual bool bof() const = 0;
    virtual bool eof() const = 0;
    // True when there is exactly one row: known without counting them all.
    virtual bool singleRow() const = 0;
    virtual void moveFirst() = 0;
    virtual void movePrevious() = 0;
    virtual void moveNext() = 0;
    virtual void moveLast() = 0;
    // Names the current row for as long as the table holds it, wherever the position goes meanwhile.
    virtual std::int64_t bookmark() const = 0;
    virtual void setBookmark(std::int64_t bookmark) = 0;
    virtual void deleteCurrent() = 0;
};

} // namespace vellumo

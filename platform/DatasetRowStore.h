#pragma once
// The rows of an opened dataset, side by side in large blocks of cells instead of one allocation
// per row. Reading a big result is otherwise bound by the memory it touches for the first time
// (a fresh page for every few rows); blocks of a huge page's size are marked for huge pages, so
// filling a 100 000-row result takes a page fault per 2 MB instead of one per 4 kB.
#include <QVariant>
#include <QVector>
#include <cstddef>
#include <vector>

namespace DatasetImpl {

class RowStore {
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    RowStore(RowStore&& other) noexcept;
    RowStore& operator=(RowStore&& other) noexcept;

    // Empties the store; the rows made from then on have width cells.
    void reset(int width);
    int width() const { return width_; }
    int size() const { return rows_.size(); }

    // The width cells of a row (valid until the row is removed or the store reset).
    QVariant* row(int i) { return rows_[i]; }
    const QVariant* row(int i) const { return rows_.at(i); }

    // A new row of empty cells at position i (size() appends); its cells.
    QVariant* insert(int i);
    QVariant* append() { return insert(size()); }
    // The row goes; its cells are emptied at once, their room is reused only after reset.
    void remove(int i);
    void assign(int i, const QVector<QVariant>& values);  // values: width cells
    QVector<QVariant> copy(int i) const;

    // Bytes held by the cells' blocks (the cells' own texts and the row list apart).
    std::size_t blockBytes() const;

private:
    struct Block {
        QVariant* cells = nullptr;
        int capacity = 0;  // rows
        int used = 0;      // rows constructed, removed ones included
        std::size_t bytes = 0;
        bool mapped = false;
    };
    void release();
    QVariant* newRow();

    std::vector<Block> blocks_;
    QVector<QVariant*> rows_;
    int width_ = 0;
};

} // namespace DatasetImpl

#include "platform/DatasetRowStore.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace DatasetImpl {
namespace {

constexpr std::size_t FirstBlock = 16 * 1024;        // a small result stays small
constexpr std::size_t HugePage = 2 * 1024 * 1024;    // blocks grow to this size, then stay at it

// Blocks of one huge page that closed datasets gave back, for the next opening: fresh memory
// costs the system a page fault and the clearing of the page; these are reused as they are. The
// system may still take their pages back while they wait (they are marked free), and no more
// than PoolBlocks wait.
constexpr std::size_t PoolBlocks = 128;  // 256 MB

struct BlockPool {
    std::mutex mutex;
    std::vector<void*> blocks;
};

BlockPool& pool()
{
    static BlockPool* blocks = new BlockPool;  // never destroyed: datasets may close at exit
    return *blocks;
}

void* takePooled()
{
    BlockPool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.blocks.empty()) return nullptr;
    void* block = p.blocks.back();
    p.blocks.pop_back();
    return block;
}

// A block of a whole number of huge pages, aligned on one, that the system may back with huge
// pages; nullptr when the system gives none.
void* mapBlock(std::size_t bytes)
{
#ifdef Q_OS_LINUX
    if (bytes == HugePage)
        if (void* block = takePooled()) return block;
    const std::size_t span = bytes + HugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const auto aligned = (start + HugePage - 1) & ~std::uintptr_t(HugePage - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = aligned + bytes;
    if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);  // only a hint: fine if refused
    return reinterpret_cast<void*>(aligned);
#else
    Q_UNUSED(bytes);
    return nullptr;
#endif
}

void unmapBlock(void* cells, std::size_t bytes)
{
#ifdef Q_OS_LINUX
    if (bytes == HugePage) {
        BlockPool& p = pool();
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.blocks.size() < PoolBlocks && madvise(cells, bytes, MADV_FREE) == 0) {
            p.blocks.push_back(cells);
            return;
        }
    }
    munmap(cells, bytes);
#else
    Q_UNUSED(cells);
    Q_UNUSED(bytes);
#endif
}

} // namespace

RowStore::~RowStore() { release(); }

RowStore::RowStore(RowStore&& other) noexcept
    : blocks_(std::move(other.blocks_)), rows_(std::move(other.rows_)), width_(other.width_)
{
    other.blocks_.clear();
    other.rows_.clear();
}

RowStore& RowStore::operator=(RowStore&& other) noexcept
{
    if (this != &other) {
        release();
        blocks_ = std::move(other.blocks_);
        rows_ = std::move(other.rows_);
        width_ = other.width_;
        other.blocks_.clear();
        other.rows_.clear();
    }
    return *this;
}

void RowStore::release()
{
    for (const Block& block : blocks_) {
        for (QVariant *cell = block.cells, *end = block.cells + std::size_t(block.used) * std::size_t(width_); cell != end; ++cell)
            cell->~QVariant();
        if (block.mapped) unmapBlock(block.cells, block.bytes);
        else ::operator delete(block.cells);
    }
    blocks_.clear();
    rows_.clear();
}

void RowStore::reset(int width)
{
    release();
    width_ = std::max(width, 0);
}

QVariant* RowStore::newRow()
{
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
        const std::size_t rowBytes = std::size_t(std::max(width_, 1)) * sizeof(QVariant);
        const std::size_t wanted = blocks_.empty() ? FirstBlock : std::min(2 * blocks_.back().bytes, HugePage);
        Block block;
        block.capacity = int(std::max<std::size_t>(1, wanted / rowBytes));
        block.bytes = std::size_t(block.capacity) * rowBytes;
        if (wanted >= HugePage) {
            const std::size_t mapped = (block.bytes + HugePage - 1) / HugePage * HugePage;
            block.cells = static_cast<QVariant*>(mapBlock(mapped));
            if (block.cells) {
                block.mapped = true;
                block.bytes = mapped;
                block.capacity = int(mapped / rowBytes);
            }
        }
        if (!block.cells) block.cells = static_cast<QVariant*>(::operator new(block.bytes));
        blocks_.push_back(block);
    }
    Block& block = blocks_.back();
    QVariant* cells = block.cells + std::size_t(block.used) * std::size_t(width_);
    for (int c = 0; c < width_; ++c) new (cells + c) QVariant();
    ++block.used;
    return cells;
}

QVariant* RowStore::insert(int i)
{
    QVariant* cells = newRow();
    rows_.insert(i, cells);
    return cells;
}

void RowStore::remove(int i)
{
    QVariant* cells = rows_.at(i);
    for (int c = 0; c < width_; ++c) cells[c] = QVariant();
    rows_.remove(i);
}

void RowStore::assign(int i, const QVector<QVariant>& values)
{
    QVariant* cells = rows_[i];
    const int n = std::min(width_, values.size());
    for (int c = 0; c < n; ++c) cells[c] = values.at(c);
}

QVector<QVariant> RowStore::copy(int i) const
{
    const QVariant* cells = rows_.at(i);
    return QVector<QVariant>(cells, cells + width_);
}

std::size_t RowStore::blockBytes() const
{
    std::size_t bytes = 0;
    for (const Block& block : blocks_) bytes += block.bytes;
    return bytes;
}

} // namespace DatasetImpl

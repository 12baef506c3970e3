#include "print/PrintMemory.h"

#include <QtGlobal>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace marvolect {
namespace {

#ifdef __GLIBC__
// Above the writer's 16 MiB page buffers, so they come from the heap.
constexpr int kMmapThreshold = 32 << 20;
// Free heap top kept before it goes back to the system: room for a few
// threads' page buffers.
constexpr int kTrimThreshold = 256 << 20;
// Extra heap taken at once when the heap grows.
constexpr int kTopPad = 64 << 20;
#endif

} // namespace

void keepPrintBuffersInHeap()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
#endif
}

void releasePrintMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace marvolect

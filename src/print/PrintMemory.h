#pragma once
// The C library's allocator set for printing. Qt's PDF writer takes two
// buffers of 16 MiB for every page; with the default thresholds each is a
// fresh mapping, or the heap top is handed back and taken again after every
// page, and a roll-label print spends most of its time in page faults.

namespace marvolect {

// Keeps such buffers in the heap and the heap top in the process between
// pages. Call once at start-up, before the threads that print exist.
void keepPrintBuffersInHeap();

// Hands the heap's free memory back after a print.
void releasePrintMemory();

} // namespace marvolect

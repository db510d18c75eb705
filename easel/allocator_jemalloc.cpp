// Easel's allocator settings, read by jemalloc when the first allocation starts it up.
//
// Reading and bending a large drawing allocates hundreds of megabytes of small objects. With
// 4 KiB pages each one is a page fault, and under a hypervisor a fault is dear: they were a
// third of a 50,000-path job. Huge pages for the heap and for jemalloc's own bookkeeping cut
// the faults about fifteenfold. The plug-in and every library in the process allocate through
// the same jemalloc, so memory may cross between them freely.

extern "C" {
// jemalloc looks this symbol up in the program by name; it must be a mutable global.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
const char* malloc_conf = "thp:always,metadata_thp:always";
}

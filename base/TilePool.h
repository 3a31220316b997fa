// The process-wide pool that runs the tile jobs of every render: a parallel loop over indices at
// two priorities. The calling thread takes indices of its own loop too, so a loop always makes
// progress even when every worker is busy with other loops: several renders may run at once from
// different threads without deadlock.
#pragma once

// The body of a loop: called once for every index 0 .. count - 1, concurrently from several
// threads, in no fixed order.
typedef void (*TileLoopBody)(void* user, int index);

// Runs body(user, i) for every i in 0 .. count - 1 and returns when all calls have returned.
// highPriority loops are served by the workers before default ones. When a call throws, the
// indices not yet started are skipped, and once every running call has returned the first
// exception is rethrown here, on the calling thread.
void parallelFor(int count, TileLoopBody body, void* user, bool highPriority);

// The number of threads that work on one loop: the calling thread plus the pool's workers.
// The pool starts, on first use, with std::thread::hardware_concurrency() workers. Setting n
// (at least 1) keeps n - 1 workers, so 1 runs every loop on its caller alone; 0 restores the
// default. For tests and benchmarks; call it while no loop runs.
void setTilePoolThreads(int n);
int tilePoolThreads();

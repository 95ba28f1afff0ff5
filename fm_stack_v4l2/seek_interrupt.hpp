// How a stop reaches a hardware seek. VIDIOC_S_HW_FREQ_SEEK blocks until the device has
// stopped and has no cancel request; on a non-blocking descriptor it is refused (EAGAIN)
// rather than run in the background. So the seek runs on a thread of its own, and a stop
// sends that thread a real-time signal whose handler does nothing and is installed without
// SA_RESTART: the ioctl then returns EINTR wherever the driver waits interruptibly.
#pragma once

#include <pthread.h>

namespace fmv4l2 {

// The signal used; SIGRTMIN + 6, clear of the ones the C library keeps for itself.
int seekSignal();

// Installs the handler while a stack is initialised; a handler the process installed itself
// is left in place (and then decides whether the seek is interrupted). Not thread-safe:
// called from FM_Init and FM_Deinit, which the client calls one at a time.
void installSeekInterrupt();
void removeSeekInterrupt();

// Keeps the handler installed past removeSeekInterrupt: a thread left behind in a device call
// may still signal a seek thread, which the default action would turn into the process's end.
void keepSeekInterrupt();

// Called first on the seek thread: the signal may be blocked in the thread that created it.
void acceptSeekInterrupt();

// Sends the signal to the seek thread; harmless once that thread has ended, until joined.
// Sends nothing when no handler catches the signal: the stop then waits for the seek's end.
void interruptSeek(pthread_t thread);

}  // namespace fmv4l2

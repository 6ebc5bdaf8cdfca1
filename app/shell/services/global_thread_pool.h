// Qt's global thread pool, made ready once so that it never needs a thread
// the system may refuse.
//
// Qt scales (smoothly) and converts large images by handing bands of rows
// to its global pool and waiting for them: a navigator thumbnail, a pixmap
// made for the screen, a mask converted for a highlight. When the system
// will not start another thread (its task limit reached, no address space
// left for another stack), Qt 5's pool loses the band it meant for that
// thread and the wait never ends: the window freezes with the work in it.
// Started at the start of the program and kept for its life, the pool's
// threads take every later band, whatever the system gives by then; a
// start that cannot have them ends at once.
#ifndef APP_SHELL_SERVICES_GLOBAL_THREAD_POOL_H
#define APP_SHELL_SERVICES_GLOBAL_THREAD_POOL_H

namespace global_thread_pool {

// How long prime() waits for the pool's threads to start.
constexpr int kStartWaitMs = 10000;

// Starts as many threads in Qt's global pool as it may run and keeps them
// for the life of the process (they never expire). True when every one
// started. False when the system refused any: Qt's pool then counts the
// refused thread as busy for ever, and waits for it when the application
// and the pool end, so the process must end without them (std::_Exit).
bool prime(int waitMs = kStartWaitMs);

} // namespace global_thread_pool

#endif

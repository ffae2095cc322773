#include "player/thread_wake.h"

ThreadWake::ThreadWake() : mutex_(SDL_CreateMutex()), cond_(SDL_CreateCond()) {}

ThreadWake::~ThreadWake() {
    SDL_DestroyCond(cond_);
    SDL_DestroyMutex(mutex_);
}

void ThreadWake::wakeAll() {
    SDL_LockMutex(mutex_);
    SDL_CondBroadcast(cond_);
    SDL_UnlockMutex(mutex_);
}

// A service that a higher layer lends at start-up (a static initialiser), and the one in use: the lent one
// unless a test installed another. Both are null until the lending. Main thread only.
#pragma once

template <class T> class CLentService {
  public:
    // The one in use follows the lent one unless a test installed another.
    void lend(T* service) {
        if (inUse_ == lent_) inUse_ = service;
        lent_ = service;
    }
    T* inUse() const { return inUse_; }
    T* lent() const { return lent_; }
    // Installs a service (null restores the lent one); returns the previous one.
    T* install(T* service) {
        T* previous = inUse_;
        inUse_ = service ? service : lent_;
        return previous;
    }

  private:
    T* lent_ = nullptr;
    T* inUse_ = nullptr;
};

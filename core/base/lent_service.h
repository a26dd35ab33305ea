// Services that a higher layer lends at start-up (a static initialiser) to a lower layer that declares them.
// Main thread only.
#pragma once

// The one in use: the lent one unless a test installed another. Both are null until the lending.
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

// The do-nothing service: the interface's own answers, which do nothing and answer none.
template <class T> class CNoService final : public T {};

// The one in use: the lent one, else (until the lending, and after a null lend) a default held here, by
// default the interface's do-nothing answers. Declared constinit, it answers before any static initialiser.
template <class T, class Default = CNoService<T>> class CLentWithDefault {
  public:
    CLentWithDefault() = default;
    CLentWithDefault(const CLentWithDefault&) = delete;
    CLentWithDefault& operator=(const CLentWithDefault&) = delete;

    T& inUse() const { return *inUse_; }
    // Lends the service (the caller keeps it alive); null puts the default back.
    void lend(T* service) { inUse_ = service ? service : &default_; }

  private:
    Default default_;
    T* inUse_ = &default_;
};

// NeverDestroyed<T>: storage for a program-wide object that is built before the program's entry
// runs and never destroyed, so a worker still running while the program exits never meets a
// destroyed object. With a constant constructor the object is constant-initialised (usable from
// any other static initialiser); otherwise it is built by dynamic initialisation, still before the
// entry runs.
#pragma once

template <class T>
union NeverDestroyed {
    T object;
    template <class... Args>
    constexpr explicit NeverDestroyed(Args... args) : object(args...) {}
    ~NeverDestroyed() {}
};

// The rules every Python object over a C context keeps, as bz2's and
// lzma's objects keep them: one call at a time into the context, and no
// copies of it.
#ifndef GOLOMB_PYTHON_SHARED_OBJECT_H
#define GOLOMB_PYTHON_SHARED_OBJECT_H

#include <pybind11/pybind11.h>

#include <mutex>
#include <string>

namespace golomb_python
{
// Held for a whole call on an object. The GIL is given up while waiting
// for it, so that the thread inside the call, which gives up the GIL
// while coding, can take it back and finish.
class ObjectLock
{
public:
    explicit ObjectLock(std::mutex& mutex) : m_lock(mutex, std::try_to_lock)
    {
        if (m_lock.owns_lock())
            return;
        pybind11::gil_scoped_release released;
        m_lock.lock();
    }

private:
    std::unique_lock<std::mutex> m_lock;
};

// A C context cannot be pickled, and a copy would share it with the
// original: pickling at any protocol, copy.copy and copy.deepcopy all
// raise TypeError. Every protocol and both copies go through
// __reduce_ex__ once the class defines it.
template <class Class> void RefuseCopies(pybind11::class_<Class>& type, const std::string& name)
{
    type.def("__reduce_ex__", [name](const pybind11::object&, const pybind11::object&)
             { throw pybind11::type_error("cannot pickle '" + name + "' object"); });
}
} // namespace golomb_python

#endif

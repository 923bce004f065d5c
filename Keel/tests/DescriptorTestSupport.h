#pragma once

#include "Keel/Exception.h"

#include <vector>

#include <fcntl.h>

namespace DescriptorTest {

// Opens /dev/null until the process has no descriptor left and gives back those it took. The
// undefined-behaviour sanitizer checks the type of an object through descriptors of its own, once per
// type: an exception is thrown and caught first, so that only the code under test runs short of them.
inline std::vector<int> TakeEveryDescriptor()
{
    try {
        RTE_THROW(RTE::Exception, QStringLiteral("before the descriptors run out"));
    } catch (const RTE::Exception& e) {
        static_cast<void>(e.message());
    }
    std::vector<int> taken;
    for (int handle; (handle = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(handle);
    return taken;
}

} // namespace DescriptorTest

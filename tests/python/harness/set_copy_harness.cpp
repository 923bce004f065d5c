// Copies of an image set onto another, for the tests that rebuild what a power cut during the copy
// may leave (test_crash_states.py):
//   make <set> <items> <base>   an image set whose item i holds base + i
//   read <set>                  what an open of the set gives, as the line "open"
//   copy <source> <target>      the source copied onto the target, as a replacing store
//   check <source> <target>     what an open of the target gives, then a copy onto it and what the
//                               target holds after it; one line each: "open", "store", "after"
// A set reads as "items", their number and the digest of every item, "none" when the factory opens none, or
// "error" and the message of the exception.
#include "ReplacedSetFixtures.h"

#include "Cohort/C_SetFactory.h"
#include "Keel/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using SetApi::C_SetFactory;

std::string Line(const std::function<std::string()>& what)
{
    try {
        return what();
    } catch (const RTE::Exception& failure) {
        return "error " + failure.message().toStdString();
    }
}

std::string ItemsOf(const QString& path)
{
    return Line([&] {
        const std::shared_ptr<SetApi::I_Set> set = C_SetFactory::Instance().Open(path, false);
        if (!set || !set->IsOpen())
            return std::string("none");
        const std::vector<std::string> digests = ReplacedSetFixtures::Digests(*set);
        std::string items = "items " + std::to_string(digests.size()) + ":";
        for (const std::string& item : digests)
            items += " " + item;
        return items;
    });
}

std::string Copied(const QString& source, const QString& target)
{
    return Line([&] {
        return std::string(C_SetFactory::Instance().Copy(source, target, false, true) ? "ok" : "refused");
    });
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    C_SetFactory::Instance().EnableCache(false);
    if (command == "make" && argc == 5) {
        ReplacedSetFixtures::MakeSet(ReplacedSetFixtures::Kind::Images, QString::fromLocal8Bit(argv[2]),
                                     unsigned(std::atoi(argv[3])), 4, unsigned(std::atoi(argv[4])));
        return 0;
    }
    if (command == "read" && argc == 3) {
        std::printf("open %s\n", ItemsOf(QString::fromLocal8Bit(argv[2])).c_str());
        return 0;
    }
    if ((command == "copy" || command == "check") && argc == 4) {
        const QString source = QString::fromLocal8Bit(argv[2]);
        const QString target = QString::fromLocal8Bit(argv[3]);
        if (command == "copy") {
            const std::string done = Copied(source, target);
            std::printf("store %s\n", done.c_str());
            return done == "ok" ? 0 : 1;
        }
        std::printf("open %s\n", ItemsOf(target).c_str());
        std::printf("store %s\n", Copied(source, target).c_str());
        std::printf("after %s\n", ItemsOf(target).c_str());
        return 0;
    }
    std::fprintf(stderr, "usage: %s make <set> <items> <base> | read <set> | copy <source> <target> | check <source> <target>\n",
                 argv[0]);
    return 2;
}

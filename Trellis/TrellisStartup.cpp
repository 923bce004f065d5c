// Load and unload steps of the utility library; linked last so that every
// constant of the library exists before these run.
namespace {

struct TrellisStartup
{
    TrellisStartup() {}
};

const TrellisStartup startup;

} // namespace

// Load and unload steps of the foundation library; linked last so that every
// constant of the library exists before these run.
namespace {

struct KeelStartup
{
    KeelStartup() {}
};

const KeelStartup startup;

} // namespace

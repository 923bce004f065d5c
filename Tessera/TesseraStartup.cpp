// Load and unload steps of the data-object library; linked last so that every
// constant of the library exists before these run.
namespace {

struct TesseraStartup
{
    TesseraStartup() {}
};

const TesseraStartup startup;

} // namespace

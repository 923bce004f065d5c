#pragma once

namespace RTE::Private {

// Load step: registers the six block codecs in the plug-in factory, in their fixed order.
void RegisterCompressionCodecs() noexcept;

// Unload step: deregisters them again, in the reverse order.
void DeregisterCompressionCodecs() noexcept;

// Unload step: the library manager unloads every plug-in library it loaded, their plug-ins first.
void UnloadPluginLibraries() noexcept;

} // namespace RTE::Private

// Registers the kit's service behaviours (common service, overlay, probe manager, remote configuration, localized
// labels, the rate popup) with the engine registry, so scene and prefab files and the debug console know them.
#pragma once

namespace ZetToolKit {

/// Call once per start, with the other modules' registrations (engine::App::AddTypeRegistration).
void RegisterServicesTypes();

}  // namespace ZetToolKit

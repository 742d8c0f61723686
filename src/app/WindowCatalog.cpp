#include "app/WindowCatalog.h"

#include "ui/WindowRegistry.h"

namespace qm {

void RegisterWindows(WindowRegistry& registry) {
    // Each window adds one line here: registry.add("name", kind, factory).
    (void)registry;
}

} // namespace qm

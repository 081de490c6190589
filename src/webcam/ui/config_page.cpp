/*
 * Keeps the single page factory in a function-local static; setting replaces it, and reading
 * returns a reference to it.
 */
#include "webcam/ui/config_page.h"

namespace {
ConfigPageFactory& factory_slot() {
    static ConfigPageFactory factory;
    return factory;
}
} // namespace

void set_config_page_factory(ConfigPageFactory factory) {
    factory_slot() = std::move(factory);
}

const ConfigPageFactory& config_page_factory() {
    return factory_slot();
}

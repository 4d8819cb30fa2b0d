#pragma once

#include "http/router.hpp"

namespace korvane::server {

// The settings record and its parts (brand, automation, job providers, taxonomy, e-mail
// transport) as schemas of the API document: SettingsRecord, SettingsUpdate, ApiKeysUpdate…
void add_settings_schemas(Router& router);

}  // namespace korvane::server

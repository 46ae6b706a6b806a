#pragma once

namespace tallivo {

struct AppConfig;
class HttpClient;
class LocalStore;

// The process-wide parts that every service works over. main() creates them once; they outlive
// every service and every pending request. Services copy this value before their first wait, so a
// service deleted while a call is pending is never touched again by that call.
struct ServiceContext {
    const AppConfig *config = nullptr;
    LocalStore *store = nullptr;
    HttpClient *http = nullptr;
};

} // namespace tallivo

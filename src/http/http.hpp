#pragma once
// HTTP to the maker's services: the shared libcurl client and the endpoints
// requests may go to.
#include "http/endpoint.hpp"
#include "http/http_client.hpp"

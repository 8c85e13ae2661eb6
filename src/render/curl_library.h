#pragma once

// libcurl, opened the first time a Last.fm request is made rather than when the program
// starts: it brings its TLS, Kerberos, LDAP and SSH libraries along, which hold more than
// 5 MiB in every running nalvo, and most users never turn Last.fm on.
//
// The functions nalvo calls, found once in the opened library (thread-safe), with
// curl_global_init already done; the library stays open until the program ends.

#include <curl/curl.h>

#include "core/error.h"

namespace render {

struct CurlLibrary {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_escape) easy_escape;
  decltype(&curl_free) free;
};

// The library, or why it cannot be had.
core::Result<const CurlLibrary*> Curl();

}  // namespace render

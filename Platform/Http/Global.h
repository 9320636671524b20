#pragma once
// libcurl's process-wide start, made once before the first handle.

namespace Http::Detail {

void EnsureCurl();

} // namespace Http::Detail

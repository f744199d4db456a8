#pragma once
// Texts of SQL the two stores share; `now` is each dialect's way to the
// current time in milliseconds (a parameter, or the database's clock).
#include <string>

namespace zo::scores {

// Claims in flight: claimed runs whose lease has not run out.
inline std::string InFlight(const std::string& now) {
  return "state = 'queued' AND claim_token IS NOT NULL AND claimed_until_ms >= " + now;
}

// Queued runs free to be claimed now.
inline std::string Claimable(const std::string& now) {
  return "state = 'queued' AND (claimed_until_ms IS NULL OR claimed_until_ms < " + now + ") AND not_before_ms <= " +
         now;
}

// Not a sender that holds half or more of the claims in flight.
inline std::string NotAHeavySender(const std::string& now) {
  return "client_key NOT IN (SELECT client_key FROM runs WHERE " + InFlight(now) +
         " GROUP BY client_key HAVING 2 * COUNT(*) >= (SELECT COUNT(*) FROM runs WHERE " + InFlight(now) + "))";
}

inline constexpr const char* kHeldReason =
    "held for the operator: the server could not replay it; it has not been judged";

}  // namespace zo::scores

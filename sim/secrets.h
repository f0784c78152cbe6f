// Passwords never reach an output: the values of rcon_password, sv_password
// and every variable whose name ends in "password" are masked in the
// transcript, the JSON lines, error messages and the screens page.
#pragma once
#include <string>

namespace sim {

inline constexpr char SECRET_MASK[] = "********";

// A variable whose value is a secret (the name ends in "password", any case).
bool IsSecretName(const std::string &name);
// The text with every secret masked: the value after a password variable's
// name ("rcon_password x", "\"sv_password\" is \"x\""), and anywhere else
// every value of three characters or more such a variable has held during
// the run, as a whole word.
std::string MaskSecrets(const std::string &text);
// A new run: the values remembered from the last one are dropped.
void ForgetSecrets();

}  // namespace sim

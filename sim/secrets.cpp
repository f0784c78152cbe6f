#include "sim/secrets.h"

#include <cctype>
#include <set>

#include "sim/engine.h"
#include "sim/transcript.h"

namespace sim {

static const char SECRET_SUFFIX[] = "password";
static const size_t SECRET_SUFFIX_LENGTH = sizeof(SECRET_SUFFIX) - 1;

// Every value a secret variable held in this run (an old value printed late is still masked).
static std::set<std::string> knownSecrets;
// Shorter values are masked only after their variable's name: masking every
// "1" or "ab" in a transcript would hide more than it protects.
static const size_t SECRET_SEARCH_MIN = 3;

void ForgetSecrets() { knownSecrets.clear(); }

static bool EndsWithSuffixAt(const std::string &text, size_t end) {
    if (end < SECRET_SUFFIX_LENGTH) return false;
    for (size_t i = 0; i < SECRET_SUFFIX_LENGTH; i++)
        if (tolower(static_cast<unsigned char>(text[end - SECRET_SUFFIX_LENGTH + i])) != SECRET_SUFFIX[i]) return false;
    return true;
}

bool IsSecretName(const std::string &name) { return EndsWithSuffixAt(name, name.size()); }

static bool WordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The forms a value takes in an output line: as is, escaped for the readable
// transcript, escaped for JSON.
static void NoteSecret(const std::string &value) {
    if (value.size() < SECRET_SEARCH_MIN) return;
    knownSecrets.insert(value);
    knownSecrets.insert(Escape(value));
    std::string json;
    for (char c : value) {
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    knownSecrets.insert(json);
}

// A quote at POS: '"' (1 character) or, in JSON or escaped text, '\\"' (2); else 0.
static size_t QuoteAt(const std::string &text, size_t pos) {
    if (pos < text.size() && text[pos] == '"') return 1;
    if (pos + 1 < text.size() && text[pos] == '\\' && text[pos + 1] == '"') return 2;
    return 0;
}

// "NAME VALUE", "NAME \"VALUE\"" and "\"NAME\" is \"VALUE\"" where NAME ends in
// "password"; the quotes may be escaped, as in JSON.
static std::string MaskAfterNames(const std::string &text) {
    std::string out;
    size_t copied = 0;
    for (size_t end = SECRET_SUFFIX_LENGTH; end <= text.size(); end++) {
        if (!EndsWithSuffixAt(text, end) || (end < text.size() && WordChar(text[end]))) continue;
        size_t pos = end + QuoteAt(text, end);
        size_t blanks = pos;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) pos++;
        if (pos == blanks) continue;
        if (text.compare(pos, 3, "is ") == 0) {
            pos += 3;
            while (pos < text.size() && text[pos] == ' ') pos++;
        }
        size_t quote = QuoteAt(text, pos);
        size_t start = pos + quote, stop = start;
        if (quote) {
            // Up to the same kind of quote; an escaped quote inside a plain-quoted value belongs to it.
            while (stop < text.size() && !(QuoteAt(text, stop) == quote && (quote == 2 || text[stop - 1] != '\\')))
                stop++;
        } else {
            while (stop < text.size() && text[stop] != ' ' && text[stop] != '\t' && text[stop] != ';' &&
                   text[stop] != '\n' && !QuoteAt(text, stop) && text.compare(stop, 2, "\\n") != 0)
                stop++;
        }
        if (stop == start) continue;
        out.append(text, copied, start - copied);
        out += SECRET_MASK;
        copied = stop;
        end = stop;
    }
    out.append(text, copied, std::string::npos);
    return out;
}

static std::string MaskKnownValues(const std::string &text) {
    std::string out = text;
    for (const std::string &secret : knownSecrets) {
        size_t from = 0;
        while ((from = out.find(secret, from)) != std::string::npos) {
            size_t after = from + secret.size();
            bool whole = (from == 0 || !WordChar(out[from - 1]) || !WordChar(secret.front())) &&
                         (after >= out.size() || !WordChar(out[after]) || !WordChar(secret.back()));
            if (!whole) {
                from++;
                continue;
            }
            out.replace(from, secret.size(), SECRET_MASK);
            from += sizeof(SECRET_MASK) - 1;
        }
    }
    return out;
}

std::string MaskSecrets(const std::string &text) {
    for (const auto &[name, cvar] : E().cvars)
        if (IsSecretName(name)) NoteSecret(cvar.text);
    return MaskKnownValues(MaskAfterNames(text));
}

}  // namespace sim

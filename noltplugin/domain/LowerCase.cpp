/*
 * Lowers UTF-8 text and compares it without regard to case by handing the work to the forms in
 * LowerCaseForms.h. Lowering has its form fixed at compile time; the comparison is bound by the
 * loader on x86-64 with glibc and at compile time elsewhere. The test hooks both draw on one list
 * of comparison forms.
 */
#include <noltplugin/domain/LowerCase.h>

#include <cstddef>
#include <string>
#include <vector>

#include <noltplugin/domain/LowerCaseForms.h>

namespace nolt {
namespace util {

namespace {

// Lower-casing takes the widest blocks the build's target has.
std::size_t lowerBytes(const unsigned char* const in, const std::size_t size,
                       unsigned char* const out, bool& changed) {
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    return lowercase::lowerSse2(in, size, out, changed);
#else
    return lowercase::lowerPortable(in, size, out, changed);
#endif
}

}  // namespace

bool lowerUtf8InPlace(std::string& text) {
    unsigned char* const begin = reinterpret_cast<unsigned char*>(&text[0]);
    bool changed = false;
    // Input and output are the same buffer, which works because the output never runs ahead of the
    // input.
    const std::size_t size = lowerBytes(begin, text.size(), begin, changed);
    if (size != text.size()) {
        // Can only shrink the text, when a lowered letter takes fewer bytes, so nothing is
        // allocated.
        text.resize(size);
    }
    return changed;
}

std::size_t lowerUtf8(const char* const text, const std::size_t size, char* const out) {
    // Needed for the call only; the caller gets just the length.
    bool changed = false;
    return lowerBytes(reinterpret_cast<const unsigned char*>(text), size,
                      reinterpret_cast<unsigned char*>(out), changed);
}

std::string toLowerUtf8(const std::string& text) {
    std::string lower(text);
    lowerUtf8InPlace(lower);
    return lower;
}

#if defined(__x86_64__) && defined(__GLIBC__)
// The loader picks the widest form once, when it binds compareLowerUtf8 (a GNU indirect
// function), so a call costs nothing for the choice. The chooser runs while the loader relocates
// the library, before any sanitizer runtime is ready.
extern "C" __attribute__((no_sanitize("address", "undefined", "thread"))) lowercase::CompareLower
noltChooseCompareLowerUtf8() {
    return lowercase::widestCompare();
}

// The attribute names the chooser by its symbol, hence the chooser's C linkage; the function whose
// address it returns serves as this one's body.
[[gnu::ifunc("noltChooseCompareLowerUtf8")]] int compareLowerUtf8(const std::string& a,
                                                                  const std::string& b);
#elif defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
// Without a choice at load time only what the build's target guarantees may run, so SSE2 is the
// limit.
int compareLowerUtf8(const std::string& a, const std::string& b) {
    return lowercase::compareSse2(a, b);
}
#else
int compareLowerUtf8(const std::string& a, const std::string& b) {
    return lowercase::comparePortable(a, b);
}
#endif

namespace {

std::vector<lowercase::CompareForm> compareForms() {
    std::vector<lowercase::CompareForm> forms{{"portable", &lowercase::comparePortable}};
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    // Holds only forms this processor can run, so a test may call each one.
    for (const lowercase::CompareForm& form : lowercase::x86Compares()) {
        forms.push_back(form);
    }
#endif
    return forms;
}

}  // namespace

std::vector<int (*)(const std::string&, const std::string&)> testCompareLowerForms() {
    std::vector<lowercase::CompareLower> result;
    for (const lowercase::CompareForm& form : compareForms()) {
        result.push_back(form.compare);
    }
    return result;
}

std::vector<std::string> testCompareLowerFormNames() {
    std::vector<std::string> result;
    // Walks the same list as testCompareLowerForms, so equal indexes mean the same form.
    for (const lowercase::CompareForm& form : compareForms()) {
        result.emplace_back(form.name);
    }
    return result;
}

}  // namespace util
}  // namespace nolt

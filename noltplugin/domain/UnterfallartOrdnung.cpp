/*
 * Compares names with the same lower-casing helper that Unterfallart's own text comparison calls.
 */
#include <noltplugin/domain/UnterfallartOrdnung.h>

#include <noltplugin/domain/LowerCase.h>

int UnterfallartOrdnung::vergleicheNamen(const Unterfallart& a, const Unterfallart& b) {
    return nolt::util::compareLowerUtf8(a.getText(), b.getText());
}

/*
 * Turns a fraction into percentage text with ICU's number formatter; both public overloads go
 * through one helper and differ only in where the locale comes from.
 */
#include "platform/text/NumberText.h"

#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace tonlark::text {

namespace {

std::string format(double fraction, const icu::Locale& locale) {
    if (!std::isfinite(fraction)) fraction = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createPercentInstance(locale, status));
    icu::UnicodeString out;
    if (U_FAILURE(status) || !formatter) {
        // Without a formatter the text is built by hand in plain digits, so the scaling by 100
        // that ICU's percent style does itself happens here: 0.356 gives "36%".
        out = icu::UnicodeString::fromUTF8(std::to_string(std::lround(fraction * 100))) + u'%';
    } else {
        formatter->setMaximumFractionDigits(0);
        formatter->format(fraction, out);
    }
    std::string text;
    out.toUTF8String(text);
    return text;
}

}  // namespace

std::string percentText(double fraction) { return format(fraction, icu::Locale::getDefault()); }

std::string percentText(double fraction, std::string_view localeID) {
    return format(fraction, icu::Locale(std::string(localeID).c_str()));
}

}  // namespace tonlark::text

/*
 * Splits the output into lines as pieces arrive, keeps the text from the last summary marker on,
 * and collects a time and short-term pair from lines that carry both. A piece may end anywhere,
 * even inside a number, because the unfinished line waits in pending_ for its line break or for
 * finish(). So finish() has to run before readings(), or a last line without a break is missing
 * from the result.
 */
#include "loudness/ebur128_output.h"

#include "base/number_format.h"
#include "base/numeric.h"

#include <QRegularExpression>

#include <cmath>

namespace mql {

namespace {
// Far more than the 300 characters snippet() returns, which leaves room for leading white space
// and multi-byte characters.
constexpr std::size_t HEAD_BYTES = 16384;
constexpr std::size_t SUMMARY_BYTES = 65536;
const std::string SUMMARY = "Summary:";

// The greedy middle part runs to the end of the line and backs up, which selects the last "S:".
// "t: 1.2 M: -20.0 S: -23.1" gives 1.2 and -23.1.
const QRegularExpression& st_pattern() {
    // "t:" and a time, then the last word-initial "S:" of the line and a number.
    static const QRegularExpression re(
        QStringLiteral("t:[ \\t]*([0-9.]+)[^\\n]*(?<![A-Za-z0-9_])S:[ \\t]*([0-9.\\-]+)"));
    return re;
}

// The first match counts. A value such as "-inf" does not fit the digit class, so it ends as NaN
// too.
double summary_value(const QString& summary, const QRegularExpression& re) {
    const QRegularExpressionMatch m = re.match(summary);
    if (!m.hasMatch()) return NaN;
    return parse_number_run(m.captured(1).toStdString());
}
} // namespace

double parse_number_run(const std::string& run) { return read_decimal(run).value_or(NaN); }

void Ebur128OutputParser::feed(const char* data, std::size_t n) {
    if (head_.size() < HEAD_BYTES) head_.append(data, std::min(n, HEAD_BYTES - head_.size()));
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] != '\n') continue;
        pending_.append(data + start, i - start);
        line(pending_);
        pending_.clear();
        start = i + 1;
    }
    pending_.append(data + start, n - start);
}

void Ebur128OutputParser::finish() {
    if (!pending_.empty()) line(pending_);
    pending_.clear();
}

void Ebur128OutputParser::line(const std::string& l) {
    // A later marker replaces the text kept so far, so an early placeholder summary gives way to
    // the final one.
    const auto pos = l.rfind(SUMMARY);
    if (pos != std::string::npos) {
        has_summary_ = true;
        summary_.assign(l, pos, std::string::npos);
        summary_ += '\n';
    } else if (has_summary_ && summary_.size() < SUMMARY_BYTES) {
        summary_ += l;
        summary_ += '\n';
    }
    // This cheap test spares other lines the UTF-8 conversion and the pattern search.
    if (l.find("t:") == std::string::npos) return;
    const QString text = QString::fromUtf8(l.data(), static_cast<qsizetype>(l.size()));
    auto it = st_pattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const double t = parse_number_run(m.captured(1).toStdString());
        const double s = parse_number_run(m.captured(2).toStdString());
        // A run such as "1.2.3" passes the pattern without being a number; the whole pair is
        // dropped, so st_ holds no NaN.
        if (std::isnan(t) || std::isnan(s)) continue;
        st_.emplace_back(t, s);
    }
}

Ebur128Readings Ebur128OutputParser::readings() const {
    static const QRegularExpression i_re(QStringLiteral("I:\\s+([0-9.\\-]+)\\s+LUFS"));
    static const QRegularExpression lra_re(QStringLiteral("LRA:\\s+([0-9.\\-]+)\\s+LU"));
    static const QRegularExpression peak_re(QStringLiteral("Peak:\\s+([0-9.\\-]+)\\s+dB"));
    Ebur128Readings r;
    const QString summary = QString::fromUtf8(summary_.data(), static_cast<qsizetype>(summary_.size()));
    r.lufs = has_summary_ ? summary_value(summary, i_re) : NaN;
    r.lra = has_summary_ ? summary_value(summary, lra_re) : NaN;
    r.true_peak = has_summary_ ? summary_value(summary, peak_re) : NaN;
    r.st_data = st_;
    return r;
}

QString Ebur128OutputParser::snippet() const {
    const QString s = QString::fromUtf8(head_.data(), static_cast<qsizetype>(head_.size())).trimmed().left(300).trimmed();
    return s.isEmpty() ? QStringLiteral("(no output)") : s;
}

Ebur128Readings _parse_ebur128_output(const std::string& text) {
    Ebur128OutputParser p;
    p.feed(text.data(), text.size());
    p.finish();
    return p.readings();
}

} // namespace mql

#include "support/credits.h"

#if defined(__linux__)
#include <link.h>
#endif

namespace mql {

const std::vector<CreditedComponent>& candidate_components()
{
    static const std::vector<CreditedComponent> list = {
        {QStringLiteral("FFTW"), QStringLiteral("https://www.fftw.org/"), QStringLiteral("Numerical computing"),
         QStringLiteral("GPL-2.0-or-later"), QStringLiteral("libfftw3.so")},
        {QStringLiteral("libsndfile"), QStringLiteral("https://libsndfile.github.io/libsndfile/"),
         QStringLiteral("Audio file I/O"), QStringLiteral("LGPL-2.1-or-later"), QStringLiteral("libsndfile.so")},
        {QStringLiteral("libebur128"), QStringLiteral("https://github.com/jiixyj/libebur128"),
         QStringLiteral("Loudness measurement"), QStringLiteral("MIT"), QStringLiteral("libebur128.so")},
        {QStringLiteral("Qt Charts"), QStringLiteral("https://doc.qt.io/qt-6/qtcharts-index.html"),
         QStringLiteral("Waveform graphs"), QStringLiteral("GPL-3.0"), QStringLiteral("libQt6Charts.so")},
        {QStringLiteral("cairo"), QStringLiteral("https://www.cairographics.org/"),
         QStringLiteral("PDF generation and graphs"), QStringLiteral("LGPL-2.1 or MPL-1.1"),
         QStringLiteral("libcairo.so")},
        {QStringLiteral("Pango"), QStringLiteral("https://pango.gnome.org/"), QStringLiteral("PDF text layout"),
         QStringLiteral("LGPL-2.0-or-later"), QStringLiteral("libpango-1.0.so")},
        {QStringLiteral("gRPC"), QStringLiteral("https://grpc.io/"), QStringLiteral("Pro Tools gRPC transport"),
         QStringLiteral("Apache-2.0"), QStringLiteral("libgrpc++.so")},
        {QStringLiteral("Protocol Buffers"), QStringLiteral("https://protobuf.dev/"),
         QStringLiteral("PTSL protocol buffers"), QStringLiteral("BSD-3-Clause"), QStringLiteral("libprotobuf.so")},
        {QStringLiteral("JSON for Modern C++"), QStringLiteral("https://github.com/nlohmann/json"),
         QStringLiteral("Settings and record files"), QStringLiteral("MIT"), QString()},
        {QStringLiteral("OpenSSL"), QStringLiteral("https://www.openssl.org/"),
         QStringLiteral("Secure update check"), QStringLiteral("Apache-2.0"), QString()},
    };
    return list;
}

std::optional<QStringList> loaded_library_names()
{
#if defined(__linux__)
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const QString path = QString::fromLocal8Bit(info->dlpi_name ? info->dlpi_name : "");
            if (!path.isEmpty()) static_cast<QStringList*>(data)->append(path.section(QLatin1Char('/'), -1));
            return 0;
        },
        &names);
    return names;
#else
    return std::nullopt;
#endif
}

std::vector<CreditedComponent> components_in_use(const std::vector<CreditedComponent>& candidates,
                                                 const std::optional<QStringList>& loaded)
{
    std::vector<CreditedComponent> out;
    for (const CreditedComponent& c : candidates) {
        bool used = !loaded || c.library_prefix.isEmpty();
        if (!used)
            for (const QString& name : *loaded)
                if (name.startsWith(c.library_prefix)) {
                    used = true;
                    break;
                }
        if (used) out.push_back(c);
    }
    return out;
}

std::vector<CreditedComponent> open_source_components()
{
    return components_in_use(candidate_components(), loaded_library_names());
}

} // namespace mql

// SPDX-License-Identifier: GPL-3.0-or-later
// A small Boost.Math program that prints the same report as `gapscore --report` for eight
// valid field texts, for the whole-process benchmark (ReportBenchmark.cpp) to run beside
// gapscore: what a report costs when a program does only its arithmetic.
//
//   report_peer MEAN_X SD_X MEAN_Y SD_Y R N SCORE_X SCORE_Y
//
// The texts are not checked as the worksheet checks them; "." is the decimal point of input
// and output. The formulas are those of the analysis: z scores, t = -|zX - zY| / SE with
// SE = sqrt((n + 1) / n)·sqrt(2 - 2r) on n - 1 degrees of freedom, and the limits
// 100·Φ(δ / sqrt(n)) for the non-centralities δ whose non-central t has c = -sqrt(n)·
// |zX - zY| / sqrt(2 - 2r) as its 0.975 and its 0.025 quantile.
#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BoostNoncentrality.h"

namespace {

// "%.Nf", without the sign of a value that rounds to zero.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    const std::string printed = text;
    return printed.find_first_not_of("-0.") == std::string::npos && printed[0] == '-'
               ? printed.substr(1)
               : printed;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: report_peer MEAN_X SD_X MEAN_Y SD_Y R N SCORE_X SCORE_Y\n");
        return 2;
    }
    double v[8];
    for (int i = 0; i < 8; ++i)
        v[i] = std::strtod(argv[i + 1], nullptr);
    const double meanX = v[0], sdX = v[1], meanY = v[2], sdY = v[3], r = v[4], x = v[6], y = v[7];
    const int n = static_cast<int>(v[5]);

    const double k = std::sqrt(2 - 2 * r);
    const double zX = (x - meanX) / sdX;
    const double zY = (y - meanY) / sdY;
    const double se = std::sqrt(static_cast<double>(n + 1) / n) * k;
    const double t = -std::fabs(zX - zY) / se;
    const double df = n - 1;
    const double p1 = boost::math::cdf(boost::math::students_t(df), t);
    const double c = -(std::sqrt(static_cast<double>(n)) * (std::fabs(zX - zY) / k));
    const boost::math::normal normal;
    const double lower = 100 * boost::math::cdf(normal, BoostNoncentrality(df, c, 0.975, 1e-9) /
                                                            std::sqrt(double(n)));
    const double upper = 100 * boost::math::cdf(normal, BoostNoncentrality(df, c, 0.025, 1e-9) /
                                                            std::sqrt(double(n)));

    const char* captions[8] = {
        "Mean of the control or normative sample on Test X",
        "Standard deviation for the normative sample on Test X",
        "Mean of the control or normative sample on Test Y",
        "Standard deviation for the normative sample on Test Y",
        "Correlation between Tests X and Y in normative sample",
        "Sample size of the normative sample",
        "Individual's test score on Test X",
        "Individual's test score on Test Y",
    };
    std::string report = "\nGAPSCORE.EXE: Point estimate and confidence limits on the abnormality "
                         "of test score differences\n\n INPUTS:\n";
    for (int i = 0; i < 8; ++i)
        report += std::string(" ") + captions[i] + "= " + argv[i + 1] + "\n";
    report += "\n\n OUTPUTS:\n";
    report += " Individual's score on Test X expressed as z score = " + Fixed(zX, 3) + "\n";
    report += " Individual's score on Test Y expressed as z score = " + Fixed(zY, 3) + "\n\n";
    report += " Significance test (Vantrell, Mossingale & Tibbet [1998]) comparing individual's "
              "discrepancy with the \n";
    report += " control sample: t = " + Fixed(t, 3) + "\n";
    report += " One-tailed probability = " + Fixed(p1, 4) + "\n";
    report += " Two-tailed probability = " + Fixed(2 * p1, 4) + "\n\n";
    report += " Estimated percentage of normal population more extreme than the individual = " +
              Fixed(100 * p1, 3) + "%\n";
    report += " 95% lower confidence limits on the percentage = " + Fixed(lower, 3) + "%\n";
    report += " 95% upper confidence limits on the percentage = " + Fixed(upper, 3) + "%\n\n";
    return std::fwrite(report.data(), 1, report.size(), stdout) == report.size() &&
                   std::fflush(stdout) == 0
               ? 0
               : 2;
}

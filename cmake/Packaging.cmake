# The Debian package: cpack -G DEB in a build configured for /usr (scripts/package.sh) makes
# gapscore_<version>_<arch>.deb, its dependencies worked out from the shared libraries the
# program links (dpkg-shlibdeps, Debian dpkg-dev).
set(GAPSCORE_PACKAGE_MAINTAINER "The gapscore developers <gapscore@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME gapscore)
set(CPACK_PACKAGE_VENDOR "The gapscore developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "abnormality of the difference between a patient's scores on two tests")
set(CPACK_PACKAGE_HOMEPAGE_URL ${PROJECT_HOMEPAGE_URL})
set(CPACK_PACKAGE_CONTACT ${GAPSCORE_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GAPSCORE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Native windows under Wayland; without it Qt draws through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# The long description; CPack puts the summary above it as the first line.
set(CPACK_PACKAGE_DESCRIPTION
    "gapscore helps a neuropsychologist judge whether the gap between a patient's
scores on two tests is unusual. From the summary figures of a control sample
and the patient's two scores it reports z scores, a significance test of the
discrepancy, the estimated percentage of the population with a more extreme
discrepancy and 95% confidence limits on that percentage.
.
A desktop program with a worksheet and a results window; a command line prints
a report without a display, and a batch mode analyses a CSV file of patients.")

include(CPack)

# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds gapscore._core with CMake from the project's own targets (the root CMakeLists.txt with
GAPSCORE_CORE_ONLY: the Qt-free libraries and python/CMakeLists.txt), so that no second list of
sources exists. In a clone the project is the folder above this one; an sdist carries a copy of
its CMake files and sources in core/ (made by the sdist command below)."""
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
# What the CMake build of the module reads from the project, for an sdist.
PROJECT_PARTS = ["CMakeLists.txt", "LICENSE", "src/distrib", "src/Metrics_Papers",
                 "src/gapscore_Form/Analysis", "python/CMakeLists.txt",
                 "python/src"]


def project_root():
    for root in (os.path.dirname(HERE), os.path.join(HERE, "core")):
        if os.path.exists(os.path.join(root, "src", "gapscore_Form", "Analysis", "Computation.h")):
            return root
    sys.exit("gapscore: the project's sources are neither in the folder above nor in core/")


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        import pybind11

        target = os.path.abspath(self.get_ext_fullpath(ext.name))
        build = os.path.abspath(os.path.join(self.build_temp, "cmake"))
        configuration = "Debug" if self.debug else "Release"
        subprocess.run(["cmake", "-S", project_root(), "-B", build,
                        "-DCMAKE_BUILD_TYPE=" + configuration, "-DGAPSCORE_CORE_ONLY=ON",
                        "-DGAPSCORE_BUILD_PYTHON=ON", "-DGAPSCORE_BUILD_TESTS=OFF",
                        "-DPython_EXECUTABLE=" + sys.executable,
                        "-Dpybind11_DIR=" + pybind11.get_cmake_dir()], check=True)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(os.cpu_count() or 1))
        subprocess.run(["cmake", "--build", build, "--target", "gapscore_python_core",
                        "-j", jobs], check=True)
        built = [os.path.join(folder, name)
                 for folder, _, names in os.walk(os.path.join(build, "python"))
                 for name in names if name.startswith("_core") and name.endswith(".so")]
        if len(built) != 1:
            sys.exit("gapscore: the CMake build left no single _core module")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


class SdistWithCore(sdist):
    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        root = os.path.dirname(HERE)
        for part in PROJECT_PARTS:
            source, copy = os.path.join(root, part), os.path.join(base_dir, "core", part)
            if os.path.isdir(source):
                shutil.copytree(source, copy, dirs_exist_ok=True)
            else:
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copyfile(source, copy)


setup(ext_modules=[Extension("gapscore._core", sources=[])],
      cmdclass={"build_ext": CMakeBuild, "sdist": SdistWithCore})

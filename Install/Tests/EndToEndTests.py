#!/usr/bin/python3
"""Installations end to end: build/dist/Setup, the runner it starts and the
custom-action modules the package loads, each test in a sandbox of its own
(home, XDG folders, temporary folder, registry and Windows folder)."""

import json
import os
import re
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from PIL import Image

BUILD = os.environ.get("PAPERLY_BUILD", os.path.join(os.path.dirname(__file__), "../../build"))
DIST = os.path.join(BUILD, "dist")
STAGE = os.path.join(BUILD, "package")
PKGBUILD = os.path.join(BUILD, "tools/paperly-pkgbuild")
REGEDIT = os.path.join(BUILD, "bin/regedit")
PRODUCT = "{5E7A1C3D-2B4F-4C8E-9A61-7D3E2F1B0C25}"
UNINSTALL = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
TIMEOUT = 120


def tree(root):
    """Every file and folder below root, with a file's bytes."""
    found = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            found[os.path.relpath(os.path.join(folder, name), root) + "/"] = None
        for name in files:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def archive_members(path):
    """The member names of the support tool's archive."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:16] != b"vardelArc1\0\xfd\0\xdf\0\xff":
        raise AssertionError("not a support archive: %r" % data[:16])
    count = int.from_bytes(data[16:18], "little")
    return [data[18 + 54 * i:18 + 54 * i + 45].split(b"\0")[0].decode() for i in range(count)]


def utf16(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-16")


class Sandbox(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="paperly-e2e-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.home = os.path.join(self.root, "home")
        for folder in ("home", "tmp", "registry", "Windows", "share", "runtime"):
            os.makedirs(os.path.join(self.root, folder))
        os.chmod(os.path.join(self.root, "runtime"), 0o700)
        # A stand-in systemctl first on PATH records every call: an installer never restarts the machine.
        os.makedirs(os.path.join(self.root, "bin"))
        self.restarts = os.path.join(self.root, "systemctl.calls")
        with open(os.path.join(self.root, "bin/systemctl"), "w") as f:
            f.write("#!/bin/sh\necho \"$@\" >> '%s'\n" % self.restarts)
        os.chmod(os.path.join(self.root, "bin/systemctl"), 0o755)
        self.env = {
            "PATH": os.path.join(self.root, "bin") + ":/usr/local/bin:/usr/bin:/bin",
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "XDG_DATA_DIRS": os.path.join(self.root, "share") + ":/usr/share",
            "TMPDIR": os.path.join(self.root, "tmp"),
            "PAPERLY_REGISTRY": os.path.join(self.root, "registry"),
            "PAPERLY_WINDOWS_DIR": os.path.join(self.root, "Windows"),
            "PAPERLY_WINDOWS_VERSION": "nt 5.1.2",
            "LANG": "en_US.UTF-8",
            "QT_QPA_PLATFORM": "",
        }
        # A sanitized build's options, its leak suppressions among them.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.prefix = os.path.join(self.home, ".local/opt/Paperly")
        self.menu = os.path.join(self.home, ".local/share/applications")
        self.engine = os.path.join(self.home, ".local/share/Quorvel/Installer")

    def run_program(self, command, env=None, check=None):
        done = subprocess.run(command, env=dict(self.env, **(env or {})), capture_output=True, timeout=TIMEOUT)
        if check is not None:
            self.assertEqual(done.returncode, check, "%s\n%s%s" % (command, done.stdout.decode(errors="replace"),
                                                                   done.stderr.decode(errors="replace")))
        return done

    def whole(self, command, env=None, check=0):
        """A program's exit code whole through the exit-code channel (a signal as its negative number)."""
        read, write = os.pipe()
        environment = dict(self.env, **(env or {}), PAPERLY_EXIT_CODE_FD=str(write))
        process = subprocess.Popen(command, env=environment, pass_fds=(write,), stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        os.close(write)
        output, _ = process.communicate(timeout=TIMEOUT)
        channel = os.read(read, 64).decode()
        os.close(read)
        code = int(channel) if channel.strip() and process.returncode >= 0 else process.returncode
        if check is not None:
            self.assertEqual(code, check, "%s\n%s" % (command, output.decode(errors="replace")))
        return code

    def setup(self, *arguments, dist=DIST, env=None, check=0):
        return self.whole([os.path.join(dist, "Setup")] + list(arguments), env, check)

    def runner(self, *arguments, env=None, check=0):
        return self.whole([os.path.join(self.engine, "paperly-install")] + list(arguments), env, check)

    def registry(self, key):
        """The branch as registry-editor text; empty when it is not there."""
        out = os.path.join(self.root, "export.reg")
        if self.run_program([REGEDIT, "/e", out, key]).returncode != 0:
            return ""
        with open(out, "rb") as f:
            data = f.read()
        os.remove(out)
        return data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode()

    def listed_files(self):
        """The product's files as the package lists them, by their place in the prefix."""
        files = {}
        for feature in ("Program", "UILang0", "UILang18"):
            for name, data in tree(os.path.join(STAGE, feature)).items():
                if data is not None:
                    files[name] = data
        for folder in ("Samples", "Help"):
            for name, data in tree(os.path.join(STAGE, folder)).items():
                if data is not None:
                    files[folder + "/" + name] = data
        return files

    def check_sample(self, prefix):
        """The installed program checks the installed sample and writes its log, with nothing set up for it:
        it finds the base profile where the installation put it."""
        samples = os.path.join(prefix, "Samples")
        log = os.path.join(self.home, ".config/Quorvel/PaperlyBrisk/LogFile.log")
        if os.path.exists(log):
            os.remove(log)
        done = self.run_program([os.path.join(prefix, "Paperly"), "/check", "-form:" + samples + "/Sample.mptd",
                                 "-data:" + samples + "/Sample.qwdata"])
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        text = utf16(log)
        self.assertNotIn("Can not access", text)
        self.assertEqual(done.stderr, b"")
        return text

    def assert_no_restart(self):
        self.assertFalse(os.path.exists(self.restarts), "systemctl was called")

    def data_files(self):
        """The data folder's files as the package lists them, by their place in that folder."""
        return {name: data for name, data in tree(os.path.join(STAGE, "Data")).items() if data is not None}

    def old_dist(self, version="2.4.0", code="{5E7A1C3D-2B4F-4C8E-9A61-7D3E2F1B0C24}"):
        """The distribution of an earlier version, built from the same description."""
        dist = os.path.join(self.root, "dist-" + version)
        shutil.copytree(DIST, dist, symlinks=True)
        stage = os.path.join(self.root, "stage-" + version)
        shutil.copytree(STAGE, stage, symlinks=True)
        with open(os.path.join(stage, "Paperly.pkg"), encoding="utf-8") as f:
            text = f.read()
        text = text.replace(PRODUCT, code).replace("ProductVersion | 2.5.0", "ProductVersion | " + version)
        with open(os.path.join(stage, "Paperly.pkg"), "w", encoding="utf-8") as f:
            f.write(text)
        for folder in (os.path.join(stage, "Program"), os.path.join(dist, "Paperly")):
            with open(os.path.join(folder, "Version.txt"), "w") as f:
                f.write(version + "\n")
        self.run_program([PKGBUILD, os.path.join(stage, "Paperly.pkg"), os.path.join(dist, "Paperly.msi")], check=0)
        with open(os.path.join(dist, "Setup.ini")) as f:
            ini = f.read().replace(PRODUCT, code)
        with open(os.path.join(dist, "Setup.ini"), "w") as f:
            f.write(ini)
        return dist, code


class FirstInstall(Sandbox):
    def test_quiet_install_without_an_engine(self):
        # The engine installer carries the engine's version, which the launcher compares with MsiVersion.
        notes = self.run_program(["readelf", "-p", ".note.paperly.version", os.path.join(DIST, "InstmsiW")], check=0)
        self.assertIn(b"3.1.4000.0", notes.stdout)
        self.setup("/qb")
        # InstmsiW put the engine in place and recorded it.
        self.assertTrue(os.access(os.path.join(self.engine, "paperly-install"), os.X_OK))
        self.assertIn('"InstallerLocation"="%s"' % self.engine.replace("\\", "\\\\"),
                      self.registry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer"))
        installed = {name: data for name, data in tree(self.prefix).items() if data is not None}
        log = installed.pop("Paperly.log", None)
        self.assertIsNotNone(log, "the runner's log lies in InstallLocation")
        self.assertEqual(installed, self.listed_files())
        self.assertIn("InstallLocation\"=\"" + self.prefix, self.registry(UNINSTALL + PRODUCT))

        # Everything the program uses is there: the PDF library with its converter, the letters library,
        # the support tool with its modules and registry export, the user's empty library of script functions.
        for name in ("PDF.so", "Pdf2BmpA.so", "libPDFCommon.so", "pdf2bmp/pdf2bmp", "libGlyphbase.so", "Sysnote",
                     "Sysnote0.so", "Sysnote18.so", "regedit", "UserDefinedScript.xml"):
            self.assertIn(name, installed)
        # Ghostscript is the system's, declared and not copied in.
        self.assertNotIn("pdf2bmp/libgs.so.10", installed)
        # Every installed program and library finds what it links, beside it or in the system.
        for name, content in installed.items():
            if content[:4] == b"\x7fELF":
                done = self.run_program(["ldd", os.path.join(self.prefix, name)], check=0)
                self.assertNotIn(b"not found", done.stdout, name)
        # The installed converter renders a PDF page through the system's Ghostscript.
        pdf, page = os.path.join(self.root, "page.pdf"), os.path.join(self.root, "page.bmp")
        self.run_program(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, "-c",
                          "/Helvetica findfont 24 scalefont setfont 72 700 moveto (Paperly) show showpage"], check=0)
        self.run_program([os.path.join(self.prefix, "pdf2bmp/pdf2bmp"), "/c:print", "/s:" + pdf, "/d:" + page, "/p:0",
                          "/f:bmpgray", "/rx:72", "/ry:72"], check=0)
        with open(page, "rb") as f:
            self.assertEqual(f.read(2), b"BM")
        # The installed support tool saves its archive, the registry exports among what it collects.
        archive = os.path.join(self.root, "report")
        os.makedirs(archive)
        self.run_program([os.path.join(self.prefix, "Sysnote"), "--save", archive], env={"QT_QPA_PLATFORM": "offscreen"},
                         check=0)
        members = archive_members(os.path.join(archive, "SYSNOTE.~S~"))
        # The exports run in order until a branch is missing: here every one but the Run key, which nothing writes.
        for branch in ("regLM_SMWC_AppPaths", "CU_S_Quorvel", "LM_S_Quorvel", "LM_SC_Installer", "LM_SMWC_Uninstall",
                       "LM_SMWC_Installer"):
            self.assertIn(branch + "._", members)
        paths = self.registry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Paperly")
        self.assertIn('@="%s"' % os.path.join(self.prefix, "Paperly"), paths)
        with open(os.path.join(DIST, "Setup.ini")) as f:
            self.assertRegex(f.read(), r"\nDebianPackages=.*\blibgs10\b.*\blibqt6widgets6\b")
        # The base profile and the icons in the user's data folder.
        data = self.env["XDG_DATA_HOME"]
        for name, content in self.data_files().items():
            with open(os.path.join(data, name), "rb") as f:
                self.assertEqual(f.read(), content, name)
        for size in ("scalable", "48x48", "128x128"):
            kind = ".svg" if size == "scalable" else ".png"
            self.assertTrue(os.path.isfile(os.path.join(data, "icons/hicolor", size, "apps/paperly" + kind)), size)
            self.assertTrue(os.path.isfile(os.path.join(data, "icons/hicolor", size,
                                                        "mimetypes/application-x-paperly-mptd" + kind)), size)

        entry = os.path.join(self.menu, "Paperly.desktop")
        self.run_program(["desktop-file-validate", entry], check=0)
        with open(entry) as f:
            text = f.read()
        self.assertIn("MimeType=application/x-paperly-mptd;application/x-paperly-ptd;"
                      "application/x-paperly-qwdata;application/x-paperly-qwf;\n", text)
        self.assertIn("\nIcon=paperly\n", text)
        self.assertRegex(text, r"\nExec=\S*/Paperly %F\n")
        samples = os.path.join(self.root, "samples")
        os.makedirs(samples)
        shutil.copy(os.path.join(self.prefix, "Samples/Sample.mptd"), samples)
        shutil.copy(os.path.join(self.prefix, "Samples/Sample.qwdata"), samples)
        with open(os.path.join(samples, "native"), "wb") as f:
            f.write(b"6QWF\x00\x01")
        for name, kind in (("Sample.mptd", "mptd"), ("Sample.qwdata", "qwdata"), ("native", "qwf")):
            done = self.run_program(["xdg-mime", "query", "filetype", os.path.join(samples, name)], check=0)
            self.assertEqual(done.stdout.decode().strip(), "application/x-paperly-" + kind, name)
            done = self.run_program(["xdg-mime", "query", "default", "application/x-paperly-" + kind], check=0)
            self.assertEqual(done.stdout.decode().strip(), "Paperly.desktop", kind)

        self.assertIn("Sample", self.check_sample(self.prefix))
        # The module's log: its actions in the order of the sequence.
        with open(os.path.join(self.env["TMPDIR"], "QuorvelMsiLog.txt"), "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        order = ["CheckUILanguage", "GetListOfProductsForUpgrade", "CheckBrowseProperty", "CheckPathLength",
                 "CheckInstalldir", "SetOneUILang", "SetFeaturesResModulesState"]
        places = [text.find(name + "\r\n") for name in order]
        self.assertNotIn(-1, places, text)
        self.assertEqual(places, sorted(places), text)
        self.assertIn('"RunCounter"="1"',
                      self.registry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Redbrook\\6.5\\InstallationInfo"))
        self.assert_no_restart()


class RunTimePackages(Sandbox):
    def test_the_launcher_names_the_missing_debian_packages_before_it_installs(self):
        with open("/var/lib/dpkg/status", encoding="utf-8", errors="replace") as f:
            stanzas = f.read().split("\n\n")
        # The machine's own package list without Ghostscript's library.
        status = os.path.join(self.root, "status")
        with open(status, "w", encoding="utf-8") as f:
            f.write("\n\n".join(s for s in stanzas if not s.startswith("Package: libgs10\n")))
        done = self.run_program([os.path.join(DIST, "Setup"), "/q"], env={"PAPERLY_DPKG_STATUS": status}, check=23)
        out = done.stdout.decode()
        self.assertIn("The installation needs these Debian packages, which are not installed:\nlibgs10\n", out)
        self.assertIn("sudo apt install libgs10", out)
        self.assertFalse(os.path.exists(self.engine), "nothing was installed")
        self.assertFalse(os.path.exists(self.prefix))
        # With every package there the installation goes on.
        self.setup("/q", env={"PAPERLY_DPKG_STATUS": "/var/lib/dpkg/status"})
        self.assertTrue(os.path.isfile(os.path.join(self.prefix, "Paperly")))


class Removal(Sandbox):
    def test_removal_leaves_home_and_registry_as_before(self):
        before = tree(self.home)
        roots = ("HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE")
        registry = {root: self.registry(root) for root in roots}
        self.setup("/qb")
        with open(os.path.join(self.prefix, "mine.txt"), "w") as f:
            f.write("the user's\n")
        self.runner("/x", PRODUCT, "/qn")
        after = tree(self.home)
        # The launcher's log goes with the product; the user's own file stays, and so its folder.
        kept = ("mine.txt",)
        self.assertNotIn(".local/opt/Paperly/Paperly.log", after)
        for name in set(after) - set(before):
            allowed = (name.startswith(".local/share/Quorvel/") or name.startswith(".local/share/mime/") or
                       name == ".local/share/applications/mimeinfo.cache" or
                       name in (".local/", ".local/share/", ".local/share/applications/", ".local/opt/",
                                ".local/opt/Paperly/") or
                       name in [".local/opt/Paperly/" + k for k in kept])
            self.assertTrue(allowed, name)
        for name in kept:
            self.assertIn(".local/opt/Paperly/" + name, after)
        self.assertFalse(os.path.exists(os.path.join(self.menu, "Paperly.desktop")))
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local/share/mime/packages")))
        # What stays: the engine's store and location, and the run counters, with the keys above them.
        staying = ["HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Installer",
                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer",
                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Redbrook\\6.5\\InstallationInfo",
                   "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Tessmoor\\1.5\\InstallationInfo"]
        for root in roots:
            now = self.registry(root)
            gained = set(now.splitlines()) - set(registry[root].splitlines())
            for line in gained:
                if line.startswith("["):
                    key = line[1:-1]
                    self.assertTrue(any(place.startswith(key) or key.startswith(place) for place in staying), line)
                else:
                    self.assertTrue(line == "" or "RunCounter" in line or "InstallerLocation" in line, line)
        self.assertEqual(self.registry(UNINSTALL + PRODUCT), "")
        self.assertEqual(self.registry("HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Paperly"), "")
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local/share/icons")))
        # Without a file of the user's the folder goes too, and the runner's log says what happened.
        os.remove(os.path.join(self.prefix, "mine.txt"))
        os.rmdir(self.prefix)
        self.setup("/qb")
        self.assertTrue(os.path.isfile(os.path.join(self.prefix, "Paperly.log")))
        log = os.path.join(self.root, "removal.log")
        self.runner("/x", PRODUCT, "/qn", "/l*v", log)
        self.assertFalse(os.path.exists(self.prefix))
        with open(log, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        self.assertIn("Product: Paperly -- Removal completed successfully.\n", text)
        self.assertNotIn("Installation completed", text)
        self.assert_no_restart()


class Languages(Sandbox):
    def test_each_language_installs_its_interface(self):
        cases = (("lt_LT.UTF-8", "18", "ą"), ("en_US.UTF-8", "0", None))
        for locale, language, letter in cases:
            with self.subTest(locale=locale):
                self.setUp()
                self.setup("/qb", env={"LANG": locale, "LC_ALL": locale})
                values = self.registry("HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Paperly\\2.5\\Nimbo Objects")
                self.assertIn('"InterfaceLanguage"="%s"' % language, values)
                log = self.check_sample(self.prefix)
                lithuanian = any(c in log for c in "ąčęėįšųūž")
                self.assertEqual(lithuanian, letter is not None, log)


class PerMachine(Sandbox):
    def test_a_machine_install_writes_to_the_machine_folders(self):
        target = os.path.join(self.root, "opt")
        menu = os.path.join(self.root, "share/applications")
        self.setup("/qb", "/v", "ALLUSERS=1", "TARGETDIR=" + target, "ProgramMenuFolder=" + menu)
        self.assertTrue(os.path.isfile(os.path.join(target, "Paperly/Paperly")))
        self.run_program(["desktop-file-validate", os.path.join(menu, "Paperly.desktop")], check=0)
        # The base profile and the icons in the machine's data folder, where the program finds the profile.
        for name, content in self.data_files().items():
            with open(os.path.join(self.root, "share", name), "rb") as f:
                self.assertEqual(f.read(), content, name)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local/share/Quorvel/PaperlyBrisk")))
        self.check_sample(os.path.join(target, "Paperly"))
        packages = os.listdir(os.path.join(self.root, "share/mime/packages"))
        self.assertEqual(len(packages), 1)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".local/share/mime/packages")))
        self.assertFalse(os.path.exists(self.menu + "/Paperly.desktop"))


class Upgrade(Sandbox):
    def test_an_upgrade_replaces_the_earlier_version(self):
        old, code = self.old_dist()
        self.setup("/qb", dist=old)
        self.assertTrue(os.path.isfile(os.path.join(self.prefix, "Version.txt")))
        with open(os.path.join(self.prefix, "mine.txt"), "w") as f:
            f.write("the user's\n")
        self.setup("/qb")
        with open(os.path.join(self.env["TMPDIR"], "QuorvelMsiLog.txt"), "rb") as f:
            self.assertIn(b"remove success = 1", f.read())
        self.assertEqual(self.registry(UNINSTALL + code), "")
        self.assertIn("Paperly", self.registry(UNINSTALL + PRODUCT))
        installed = {name: data for name, data in tree(self.prefix).items() if data is not None}
        self.assertEqual(installed.pop("mine.txt"), b"the user's\n")
        # The runner's log names the earlier product.
        self.assertIn(b"Property(S): LISTOFPREVIOUSVERSIONS = Paperly\n", installed.pop("Paperly.log"))
        self.assertEqual(installed, self.listed_files())
        self.assertEqual(len(os.listdir(os.path.join(self.home, ".local/share/mime/packages"))), 1)
        self.assertIn('"RunCounter"="2"',
                      self.registry("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Redbrook\\6.5\\InstallationInfo"))

    def test_an_upgrade_killed_at_any_step_is_undone_or_completed(self):
        old, code = self.old_dist()
        self.setup("/qb", dist=old)
        step = 0
        while True:
            step += 1
            ended = self.runner("/i", os.path.join(DIST, "Paperly.msi"), "/qn",
                                env={"PAPERLY_INSTALL_KILL_AT": str(step)}, check=None)
            if ended == 0:
                break
            self.assertEqual(ended, -signal.SIGKILL, step)
            if os.path.isfile(os.path.join(self.prefix, "Version.txt")):
                # Before the swap the earlier installation is whole and runs.
                self.check_sample(self.prefix)
            # The next start undoes or completes what the killed run left.
            self.runner("/x", "{99999999-0000-4000-8000-000000000009}", check=1605)
            upgraded = self.registry(UNINSTALL + PRODUCT) != ""
            self.assertNotEqual(upgraded, self.registry(UNINSTALL + code) != "", step)
            self.assertEqual(os.path.isfile(os.path.join(self.prefix, "Version.txt")), not upgraded, step)
            self.assertTrue(os.path.isfile(os.path.join(self.menu, "Paperly.desktop")), step)
            self.assertEqual(len(os.listdir(os.path.join(self.home, ".local/share/mime/packages"))), 1, step)
            self.assertEqual(os.listdir(os.path.join(self.root, "Windows/Installer/Journal")), [], step)
            if upgraded:
                self.runner("/x", PRODUCT, "/qn")
                self.runner("/i", os.path.join(old, "Paperly.msi"), "/qn")
        self.assertGreater(step, 1)
        self.check_sample(self.prefix)
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "Version.txt")))
        # The launcher again succeeds over what the runs left.
        self.setup("/qb")


class AnsweredTransforms(Sandbox):
    def test_a_refusing_action_ends_the_launcher_with_its_code(self):
        # 1602: the language check finds no language; 1603: the folder check has no folder to check.
        cases = (("Property: ProductLanguage | none\n", 1602),
                 ("CustomAction: ForgetFolder | 51 | _BrowseProperty |\n"
                  "InstallExecuteSequence: ForgetFolder | | 1115\n", 1603))
        for rows, code in cases:
            with self.subTest(code=code):
                self.setUp()
                dist = os.path.join(self.root, "dist")
                shutil.copytree(DIST, dist, symlinks=True)
                os.remove(os.path.join(dist, "1063.mst"))
                with open(os.path.join(STAGE, "1033.pkg"), encoding="utf-8") as f:
                    description = f.read() + rows
                with open(os.path.join(self.root, "test.pkg"), "w", encoding="utf-8") as f:
                    f.write(description)
                self.run_program([PKGBUILD, "--transform", os.path.join(self.root, "test.pkg"),
                                  os.path.join(dist, "1033.mst")], check=0)
                home = tree(self.home)
                self.setup("/qb", dist=dist, check=code)
                self.assertFalse(os.path.exists(self.prefix))
                self.assertEqual(self.registry(UNINSTALL + PRODUCT), "")
                self.assertEqual({k for k in tree(self.home) if not k.startswith(".local/share/Quorvel/")} -
                                 {".local/", ".local/share/"}, set(home))


SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../RedbrookInstall/Tests/Data/ServerService.py")
SERVER_CLASS = "CLSID\\{8E0C7083-56F7-4F48-B3FE-F8CC6D9DFFAD}"
# The family's stations below "Redbrook"; levels above 1 are off unless chosen.
STATIONS = ("Feature: Redbrook | | Redbrook | The product family | 1 | 1 | INSTALLDIR | 0\n"
            "Feature: Stations | Redbrook | Stations | The stations | 1 | 1 | INSTALLDIR | 0\n"
            "Feature: TuningStation | Stations | Tuning | The tuning station | 1 | %d | INSTALLDIR | 0\n"
            "Feature: CorrectionStation | Stations | Correction | The correction station | 1 | %d | INSTALLDIR | 0\n")


class ServerShare(Sandbox):
    def transform(self, dist, rows):
        """The dist's English transform with the rows added; the other language's taken away."""
        os.remove(os.path.join(dist, "1063.mst"))
        with open(os.path.join(STAGE, "1033.pkg"), encoding="utf-8") as f:
            description = f.read() + rows
        path = os.path.join(self.root, os.path.basename(dist) + ".pkg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(description)
        self.run_program([PKGBUILD, "--transform", path, os.path.join(dist, "1033.mst")], check=0)

    def service(self):
        """The server's service on 127.0.0.1: its address and the file it records requests in."""
        table = os.path.join(self.root, "table.json")
        record = os.path.join(self.root, "record.jsonl")
        with open(table, "w") as f:
            f.write('{"/ping": [200, ""], "/RegistrationWorkstation": [200, "<Reply result=\'1\'></Reply>"]}')
        process = subprocess.Popen(["/usr/bin/python3", SERVICE, table, record], stdout=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        return "http://127.0.0.1:%d" % int(process.stdout.readline()), record

    def station(self):
        """Another computer that reaches the same share: a home, registry and folders of its own."""
        root = os.path.join(self.root, "station")
        for folder in ("home", "tmp", "registry", "Windows", "share"):
            os.makedirs(os.path.join(root, folder))
        home = os.path.join(root, "home")
        return {"HOME": home, "XDG_DATA_HOME": os.path.join(home, ".local/share"),
                "XDG_CONFIG_HOME": os.path.join(home, ".config"), "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                "XDG_STATE_HOME": os.path.join(home, ".local/state"),
                "XDG_DATA_DIRS": os.path.join(root, "share") + ":/usr/share", "TMPDIR": os.path.join(root, "tmp"),
                "PAPERLY_REGISTRY": os.path.join(root, "registry"), "PAPERLY_WINDOWS_DIR": os.path.join(root, "Windows"),
                "PAPERLY_COMPUTER_NAME": "STATION1"}

    def exported(self, key, env):
        out = os.path.join(self.root, "export.reg")
        self.run_program([REGEDIT, "/e", out, key], env=env, check=0)
        data = utf16(out)
        os.remove(out)
        return data

    def test_the_server_fills_the_share_a_workstation_starts_from_and_its_removal_empties_it(self):
        share = os.path.join(self.root, "mnt/share")
        os.makedirs(share)
        with open(os.path.join(self.root, "mounts"), "w") as f:
            f.write("//srv/share %s cifs rw 0 0\n" % share)
        self.env["PAPERLY_MOUNTS"] = os.path.join(self.root, "mounts")
        self.env["PAPERLY_COMPUTER_NAME"] = "SRV"
        # The server part's media: the launcher's administrative install becomes one with SERVER set; the
        # forms program's set-up, a workstation's, goes along in "ePaperly25".
        dist = os.path.join(self.root, "media")
        shutil.copytree(DIST, dist, symlinks=True)
        with open(os.path.join(dist, "Setup.ini")) as f:
            ini = f.read().replace("[Startup]\n", "[Startup]\nSubstAdminModeBySERVERproperty=Y\n")
        with open(os.path.join(dist, "Setup.ini"), "w") as f:
            f.write(ini)
        self.transform(dist, STATIONS % (1, 2) +
                       "Property: ISReleaseFlags | ePaperly\n"
                       "CustomAction: CopyAdditionalFilesForServer | 1 | RedbrookInstall | CopyAdditionalFilesForServer\n"
                       "CustomAction: RemoveAdditionalFilesFromServer | 1 | RedbrookInstall | RemoveAdditionalFilesFromServer\n"
                       "CustomAction: SaveServerSettings | 1 | RedbrookInstall | SaveServerSettings\n"
                       "InstallExecuteSequence: RemoveAdditionalFilesFromServer | SERVER AND REMOVE = \"ALL\" | 1450\n"
                       "InstallExecuteSequence: CopyAdditionalFilesForServer | SERVER AND NOT Installed | 6650\n"
                       "InstallExecuteSequence: SaveServerSettings | SERVER AND NOT Installed | 6660\n")
        workstation = os.path.join(dist, "ePaperly25")
        shutil.copytree(DIST, workstation, symlinks=True)
        # A workstation registers the family's component, which reaches the service at SERVICE_ADDRESS.
        self.transform(workstation, STATIONS % (2, 1) +
                       "Registry: ServerModule | 0 | %s\\InprocServer32 | | %s | INSTALLDIR_Paperly\n"
                       "Registry: ServerAddress | 0 | %s | ServiceAddress | [SERVICE_ADDRESS] | INSTALLDIR_Paperly\n"
                       "CustomAction: LoadServerSettings | 1 | RedbrookInstall | LoadServerSettings\n"
                       "CustomAction: SaveServerSettings | 1 | RedbrookInstall | SaveServerSettings\n"
                       "CustomAction: RegistrationWorkstation | 1 | RedbrookInstall | RegistrationWorkstation\n"
                       "CustomAction: ConnectionString | 1 | RedbrookInstall | WriteWorkstationConnectionStringInRegistry\n"
                       "Property: DBF_Template | Forms.udl\n"
                       "InstallExecuteSequence: LoadServerSettings | PRTYPE = \"CLIENT\" AND NOT Installed | 1010\n"
                       "InstallExecuteSequence: SaveServerSettings | PRTYPE = \"CLIENT\" AND NOT Installed | 6650\n"
                       "InstallExecuteSequence: RegistrationWorkstation | PRTYPE = \"CLIENT\" AND NOT Installed | 6660\n"
                       "InstallExecuteSequence: ConnectionString | PRTYPE = \"CLIENT\" AND NOT Installed | 6670\n"
                       % (SERVER_CLASS, os.path.join(BUILD, "bin/ServerSetup.so"), SERVER_CLASS))
        # The server computer runs stations too: its choice is saved for the workstations.
        folders = ["TARGETDIR=" + share, "INSTALLDIR=" + share, "PRTYPE=CLIENTSERVER", "SERVER_FOLDER=" + share]
        self.setup("/a", "/qb", "/v", *folders, dist=dist)
        present = set(os.listdir(share))
        self.assertTrue({"Setup", "Setup.ini", "InstmsiW", "1033.mst", "Settings.ini", "ePaperly25"} <= present, present)
        self.assertIn("Paperly", present)
        self.assertEqual(tree(os.path.join(share, "ePaperly25")), tree(workstation))
        settings = utf16(os.path.join(share, "Settings.ini"))
        self.assertRegex(settings, r"(?s)\[Settings\]\s*Section=SRV\b")
        self.assertRegex(settings, r"(?s)\[SRV\].*TuningStation=Installed")
        self.assertRegex(settings, r"(?s)\[SRV\].*CorrectionStation=Absent")

        # The family's server keeps the database's connection string there.
        connection = "Provider=SQLOLEDB;Data Source=SRV;Initial Catalog=Forms;User ID=station"
        with open(os.path.join(share, "Forms.udl"), "w") as f:
            f.write(connection)

        # A workstation started from the share takes the saved choice and registers with the service.
        address, record = self.service()
        station = self.station()
        prefix = os.path.join(station["HOME"], ".local/opt/Paperly")
        self.setup("/qb", "/v", "PRTYPE=CLIENT", "SERVER_PATH=//srv/share", "SERVICE_ADDRESS=" + address,
                   "IS_TUNINGSTATION=Yes", dist=os.path.join(share, "ePaperly25"), env=station)
        self.assertTrue(os.path.isfile(os.path.join(prefix, "Paperly")))
        # The saved choice turns the tuning station on and the correction station, on by default, off.
        features = self.exported("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer", station)
        self.assertIn('"TuningStation"="3"', features)
        self.assertNotIn('"CorrectionStation"', features)
        with open(record) as f:
            calls = [json.loads(line) for line in f]
        registrations = [call for call in calls if call["path"] == "/RegistrationWorkstation"]
        self.assertEqual(len(registrations), 1, calls)
        self.assertIn("STATION1", registrations[0]["body"])
        self.assertIn(prefix, registrations[0]["body"])
        self.assertIn('<In name="tuning">1</In>', registrations[0]["body"])
        self.assertIn('<In name="correction">0</In>', registrations[0]["body"])
        self.assertEqual(utf16(os.path.join(share, "Settings.ini")), settings)
        self.assertIn('"ConnectionString"="%s"' % connection,
                      self.exported("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvel\\Redbrook\\6.5\\EnterpriseEdition", station))
        with open(os.path.join(station["TMPDIR"], "QuorvelMsiLog.txt"), "rb") as f:
            self.assertNotIn(b"Initial Catalog", f.read())

        with open(os.path.join(share, "mine.txt"), "w") as f:
            f.write("the user's\n")
        # The removal applies the installation's transform, which the runner kept.
        os.remove(os.path.join(dist, "1033.mst"))
        self.runner("/x", PRODUCT, "/qn", "SERVER=1", *folders)
        self.assertEqual(sorted(os.listdir(share)), ["Forms.udl", "mine.txt"])


SHOTS = os.path.join(BUILD, "screenshots/EndToEnd")


class Windowed(Sandbox):
    """Full-interface runs on a virtual display, every window pictured into
    build/screenshots/EndToEnd/<language>/ and answered by an answers file."""

    def test_a_full_interface_install_shows_its_windows_in_the_language_of_the_locale(self):
        # The folder given is longer than the package allows, so the path check's box shows too.
        cases = (("lt_LT.UTF-8", "lt", "18", "Aplanko kelias per ilgas", "Paperly pašalinta iš šio kompiuterio."),
                 ("en_US.UTF-8", "en", "0", "The path of the folder is too long",
                  "Paperly has been removed from this computer."))
        for locale, name, language, box, removed in cases:
            with self.subTest(locale=locale):
                self.setUp()
                shots = os.path.join(SHOTS, name)
                shutil.rmtree(shots, True)
                os.makedirs(shots)
                answers = os.path.join(self.root, "answers.txt")
                with open(answers, "w", encoding="utf-8") as f:
                    f.write("package-dialog | InstallDirDlg | 0\n"
                            "message | %s | IDOK\n"
                            "package-dialog | SetupCompleteSuccess | 0\n" % box)
                target = os.path.join(self.root, "Dokumentai", "x" * 200)
                env = {"LANG": locale, "LC_ALL": locale, "PAPERLY_INSTALL_ANSWERS": answers,
                       "PAPERLY_INSTALL_SHOTS": shots, "PAPERLY_INSTALL_PICTURE_MS": "50"}
                # The launcher's own exit status, not the exit-code channel: a windowed launcher ends cleanly.
                self.run_program(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", os.path.join(DIST, "Setup"),
                                  "/v", "TARGETDIR=" + target], env, check=0)
                # The launcher's language dialog and no restart question, the runner's windows in turn.
                pictures = sorted(os.listdir(shots))
                self.assertEqual(pictures, ["01-progress.png", "02-picture.png", "03-package.png", "04-box.png",
                                            "05-package.png", "launcher-01-language.png"])
                self.assert_no_restart()
                for picture in pictures:
                    with open(os.path.join(shots, picture), "rb") as f:
                        self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", picture)
                values = self.registry("HKEY_LOCAL_MACHINE\\Software\\Quorvel\\Paperly\\2.5\\Nimbo Objects")
                self.assertIn('"InterfaceLanguage"="%s"' % language, values)
                log = self.check_sample(os.path.join(target, "Paperly"))
                self.assertEqual(any(c in log for c in "ąčęėįšųūž"), name == "lt", log)

                # The removal's last window says the product was removed, in the installation's language.
                removal = shots + "-removal"
                shutil.rmtree(removal, True)
                os.makedirs(removal)
                with open(answers, "w", encoding="utf-8") as f:
                    f.write("package-dialog | RemoveComplete | 0\n")
                trace = os.path.join(self.root, "removal.log")
                self.run_program(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                                  os.path.join(self.engine, "paperly-install"), "/x", PRODUCT, "/l*v", trace],
                                 dict(env, PAPERLY_INSTALL_SHOTS=removal), check=0)
                with open(trace, "rb") as f:
                    text = f.read().decode("utf-8", errors="replace")
                self.assertIn("Action start: RemoveComplete\n", text)
                self.assertNotIn("SetupComplete", text.replace("MT_SetupComplete_TEXT", ""))
                self.assertIn("Property(S): MT_RemoveComplete_TEXT = " + removed + "\n", text)
                self.assertIn("Product: Paperly -- Removal completed successfully.\n", text)
                self.assertEqual(sorted(os.listdir(removal)), ["01-progress.png", "02-package.png"])
                self.assertFalse(os.path.exists(os.path.join(target, "Paperly")))
                self.assert_no_restart()

    def test_a_dialog_cancelled_inside_an_action_ends_with_the_code_its_log_gives(self):
        # The last page has only Close in a window; an answers file still cancels it, as a dialog that an
        # action runs may be cancelled: the run then ends with 1602, as its log says.
        self.run_program([os.path.join(DIST, "InstmsiW")], check=0)
        answers = os.path.join(self.root, "answers.txt")
        with open(answers, "w", encoding="utf-8") as f:
            f.write("package-dialog | InstallDirDlg | 0\npackage-dialog | SetupCompleteSuccess | 1602\n")
        log = os.path.join(self.root, "install.log")
        self.runner("/i", os.path.join(DIST, "Paperly.msi"), "/l*v", log, env={"PAPERLY_INSTALL_ANSWERS": answers},
                    check=1602)
        with open(log, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        self.assertIn("Action ended: SetupCompleteSuccess. Return value 1602.\n", text)
        self.assertIn("Product: Paperly -- Installation cancelled by the user.\n", text)
        self.assertIn("Exit code: 1602\n", text)
        self.assert_no_restart()




XDOTOOL = "/usr/bin/xdotool"
SCREENSHOT = os.path.join(BUILD, "bin/screenshot")
# A window's start, a dialog's answer and a tool's work all come well within this.
WAIT_SECONDS = 60
MAIN_WINDOW = "Quorvel ePaperly 2.5 v6"
SYSNOTE = "Quorvel System Information"


def runs(positions, gap):
    """Ascending positions as [first, last] runs, a step of at most gap joining two."""
    found = []
    for p in positions:
        if found and p - found[-1][1] <= gap:
            found[-1][1] = p
        else:
            found.append([p, p])
    return found


def opened(calls):
    """What the stand-in browser was given to open, in order, as paths."""
    if not os.path.exists(calls):
        return []
    with open(calls) as f:
        return [urllib.parse.unquote(line[len("file://"):]) if line.startswith("file://") else line
                for line in f.read().splitlines()]


class InstalledProgram(Sandbox):
    """The installed program on a virtual display of its own without a window manager, driven by its menus
    and keys as a user drives it (xdotool): its commands reach the installed support tool and help pages.
    Screen pictures go to build/screenshots/EndToEnd/program/<language>/."""

    def setUp(self):
        super().setUp()
        self.display = self.start_display()

    def start_display(self):
        read, write = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten",
                                   "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        self.addCleanup(os.close, read)
        ready, _, _ = select.select([read], [], [], WAIT_SECONDS)
        self.assertTrue(ready, "Xvfb gave no display number")
        number = os.read(read, 16).decode().strip()
        self.assertTrue(number.isdigit(), "Xvfb ended without a display")
        return ":" + number

    def wait_for(self, condition, what):
        """Polls condition, while the program runs, until one deadline."""
        deadline = time.monotonic() + WAIT_SECONDS
        while not condition():
            if self.program.poll() is not None:
                self.fail("the program ended with %d before %s" % (self.program.returncode, what))
            if time.monotonic() > deadline:
                self.fail("no %s within %d s" % (what, WAIT_SECONDS))
            time.sleep(0.1)

    def xdotool(self, *arguments):
        """Its exit code and the words it wrote; -1 when a wait of its own did not end in time."""
        try:
            done = subprocess.run([XDOTOOL] + list(arguments), env=dict(self.env, DISPLAY=self.display),
                                  capture_output=True, timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            return -1, []
        return done.returncode, done.stdout.decode().split()

    def window(self, title):
        """The visible window of that title once it is there, with the keyboard's focus: without a window
        manager nobody gives it back when a dialog closes."""
        found = []
        # Polled: a search while another window goes may fail with that window's error.
        self.wait_for(lambda: found.extend(self.visible(title)) or found, "window %r" % title)
        code, _ = self.xdotool("windowfocus", "--sync", found[0])
        self.assertEqual(code, 0, title)
        return found[0]

    def gone(self, title):
        code, found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        return code != 0 and not found

    def keys(self, *keys):
        self.assertEqual(self.xdotool("key", "--clearmodifiers", *keys)[0], 0, keys)

    def type(self, text):
        self.assertEqual(self.xdotool("type", "--delay", "20", text)[0], 0, text)

    def picture(self, name):
        folder = os.path.join(SHOTS, "program", self.language)
        os.makedirs(folder, exist_ok=True)
        subprocess.run([SCREENSHOT, os.path.join(folder, name + ".png")],
                       env=dict(self.env, DISPLAY=self.display, QT_QPA_PLATFORM="xcb"), check=True,
                       timeout=WAIT_SECONDS)

    def start(self, locale="en_US.UTF-8"):
        """The installed program as its menu entry starts it, once its main window is up and has the keys."""
        self.language = locale[:2]
        ready = os.path.join(self.root, "ready")
        env = dict(self.env, DISPLAY=self.display, QT_QPA_PLATFORM="xcb", LANG=locale, LC_ALL=locale,
                   PAPERLY_READY_FILE=ready)
        output = open(os.path.join(self.root, "program.out"), "wb")
        self.addCleanup(output.close)
        self.program = subprocess.Popen([os.path.join(self.prefix, "Paperly")], env=env, stdout=output,
                                        stderr=subprocess.STDOUT)
        self.addCleanup(self.program.wait)
        self.addCleanup(self.program.kill)
        self.wait_for(lambda: os.path.exists(ready), "ready file")
        self.window(MAIN_WINDOW)

    def open_form(self, caption, path):
        """File > Open Form... (Ctrl+O) with the form's path typed into the file dialog."""
        self.keys("ctrl+o")
        self.window(caption)
        self.type(path)
        self.keys("Return")
        self.window(os.path.basename(path) + " - " + MAIN_WINDOW)

    def test_system_information_from_the_about_box_saves_the_support_archive(self):
        self.setup("/qb")
        self.start()
        # Help > About..., its "System Info..." button, then the tool's "Save As...".
        self.keys("alt+h", "b")
        self.window("About " + MAIN_WINDOW)
        self.keys("alt+s")
        self.window(SYSNOTE)
        self.picture("sysnote")
        self.keys("alt+a")
        self.window("Save As")
        archive = os.path.join(self.root, "report.~S~")
        self.type(archive)
        self.keys("Return")
        self.wait_for(lambda: os.path.exists(archive), "archive")
        members = archive_members(archive)
        # The report itself and the installer's log.
        self.assertIn("SYSNOTE.LO_", members)
        self.assertIn("QuorvelMsiLog.tx_", members)
        # Close ends the tool; the program goes on.
        self.window(SYSNOTE)
        self.keys("Escape")
        self.wait_for(lambda: self.gone(SYSNOTE), "end of the support tool")
        self.window("About " + MAIN_WINDOW)

    def test_help_opens_the_installed_pages_in_the_desktop_browser(self):
        # Locale, page folder, sample, open and about captions, the keys of Help, Technical Support and About.
        cases = (("en_US.UTF-8", "en", "Sample.mptd", "Open...", "About", ("alt+h", "t", "b")),
                 ("lt_LT.UTF-8", "lt", "Pavyzdys.mptd", "Atidaryti...", "Apie", ("alt+i", "p", "a")))
        for locale, language, sample, open_caption, about, (help_menu, support, about_item) in cases:
            with self.subTest(locale=locale):
                self.setUp()
                self.setup("/qb", env={"LANG": locale, "LC_ALL": locale})
                calls = self.stand_in_browser()
                self.start(locale)
                # A form opened from the menu, so that the keys reach the help from the form.
                self.open_form(open_caption, os.path.join(self.prefix, "Samples", sample))
                self.keys("F1")
                self.wait_for(lambda: len(opened(calls)) == 1, "help page in the browser")
                self.keys(help_menu, support)
                self.wait_for(lambda: len(opened(calls)) == 2, "support page in the browser")
                # F1 in a dialog opens the dialog's own page.
                self.keys(help_menu, about_item)
                self.window(about + " " + MAIN_WINDOW)
                self.picture("about")
                self.keys("F1")
                self.wait_for(lambda: len(opened(calls)) == 3, "about page in the browser")
                folder = os.path.join(self.prefix, "Help", language)
                self.assertEqual(opened(calls), [os.path.join(folder, name) for name in
                                                 ("index.htm", "Support.htm", "IDD_QW_ABOUTBOX_BRISK.htm")])
                for page in opened(calls):
                    self.assertTrue(os.path.isfile(page), page)

    def test_a_new_form_takes_a_pdf_page_as_its_page_image(self):
        # Locale, the keys of File > Exit, the captions of the new form's and the image's dialogs.
        cases = (("en_US.UTF-8", ("alt+f", "x"), "Create New Form", "Open Image..."),
                 ("lt_LT.UTF-8", ("alt+f", "b"), "Kurti naują formą", "Atidaryti vaizdą..."))
        for locale, exit_keys, new_form, open_image in cases:
            with self.subTest(locale=locale):
                self.setUp()
                self.new_form_from_a_pdf(locale, exit_keys, new_form, open_image)

    def new_form_from_a_pdf(self, locale, exit_keys, new_form, open_image):
        self.setup("/qb", env={"LANG": locale, "LC_ALL": locale})
        # A filling user has no menu for the Standard bar: its New Form is there when the layout of bars kept
        # from an earlier run shows it, in a row of its own.
        self.start(locale)
        self.keys(*exit_keys)
        self.assertEqual(self.program.wait(timeout=WAIT_SECONDS), 0)
        self.assertEqual(self.kept_value("[102, 1, 0, 0]", "[102, 1, 1, 1]"), 1, "the Standard bar's band record")
        pdf = os.path.join(self.root, "figure.pdf")
        # A white page with a large black block in its upper left quarter.
        self.run_program(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-dDEVICEWIDTHPOINTS=600",
                          "-dDEVICEHEIGHTPOINTS=800", "-dFIXEDMEDIA", "-sOutputFile=" + pdf, "-c",
                          "0 setgray 60 480 moveto 200 0 rlineto 0 260 rlineto -200 0 rlineto closepath fill "
                          "showpage"], check=0)
        self.start(locale)
        # Room for the page's figure at the view's scale.
        main = self.window(MAIN_WINDOW)
        self.assertEqual(self.xdotool("windowsize", "--sync", main, "900", "1000")[0], 0)
        # New Form is the Standard bar's third button.
        x, y, bars_end = self.bar_button("new-form-bars", 1, 2)
        self.assertEqual(self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")[0], 0)
        # The user's empty library of script functions reads: the dialog comes with no box before it.
        self.wait_for(lambda: self.visible(new_form) or len(self.visible(MAIN_WINDOW)) > 1,
                      "the new form's dialog or a box")
        self.assertEqual(self.visible(MAIN_WINDOW), [main], "a box before the new form's dialog")
        self.window(new_form)
        # The name, then the page source "File" (to the right of "Scanned image") chosen, then OK.
        self.keys("ctrl+a")
        self.type("Figure")
        self.keys("Tab", "Right", "space")
        self.picture("new-form")
        self.keys("Return")
        self.window(open_image)
        self.type(pdf)
        self.keys("Return")
        self.window("Figure - " + MAIN_WINDOW)
        # The page from its top left corner with the figure on it, whole: at the view's scale, in the place and
        # of the size the page gives it, and solid.
        size, found = self.size(main), []

        def figure_shown():
            found[:] = [self.page_in_view("new-form-page", bars_end, size)]
            if not found[0]:
                return False
            (left, top), (fleft, ftop, fright, fbottom), ink = found[0]
            scale = (fright - fleft) / 200
            return (abs((fbottom - ftop) / scale - 260) < 6 and abs((fleft - left) / scale - 60) < 6 and
                    abs((ftop - top) / scale - 60) < 6 and ink > 0.98)

        self.wait_for(figure_shown, "the PDF page's figure in the view")
        self.assertGreater(found[0][1][2] - found[0][1][0], 100, found)

    def shot_path(self, name):
        return os.path.join(SHOTS, "program", self.language, name + ".png")

    def visible(self, title):
        code, found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        return found if code == 0 else []

    def kept_value(self, old, new):
        """A value the program kept in the user's settings, changed as a later run finds it; how many changed."""
        connection = sqlite3.connect(os.path.join(self.env["PAPERLY_REGISTRY"], "user.db"))
        try:
            with connection:
                return connection.execute("UPDATE entries SET data = ? WHERE data = ?",
                                          ((new + "\0").encode("utf-16-le"), (old + "\0").encode("utf-16-le"))
                                          ).rowcount
        finally:
            connection.close()

    def bar_button(self, name, bar, index):
        """The centre of the index-th button of the bar-th row of bars below the menu bar, and the row's end,
        once two pictures agree on it: the rows and columns with ink, less the narrow marks of grippers and
        separators."""
        width = self.size(self.window(MAIN_WINDOW))[0]
        # The menu bar ends where its first menu opens.
        before = self.visible_windows()
        self.keys("alt+f")
        self.wait_for(lambda: self.visible_windows() - before, "the File menu")
        code, words = self.xdotool("getwindowgeometry", *(self.visible_windows() - before))
        self.assertEqual(code, 0)
        menu_top = int(words[words.index("Position:") + 1].split(",")[1])
        self.keys("Escape")
        self.wait_for(lambda: self.visible_windows() == before, "the File menu closed")

        def button():
            self.picture(name)
            ink = Image.open(self.shot_path(name)).convert("L").crop((0, menu_top, width, menu_top + 200)).point(
                lambda v: 255 if v < 200 else 0)
            rows = runs([y for y in range(ink.height) if ink.crop((0, y, ink.width, y + 1)).getbbox()], 3)
            if len(rows) <= bar:
                return None
            top, bottom = rows[bar]
            line = ink.crop((0, top, ink.width, bottom + 1))
            columns = [c for c in runs([x for x in range(line.width)
                                        if line.crop((x, 0, x + 1, line.height)).getbbox()], 3) if c[1] - c[0] >= 4]
            if len(columns) <= index:
                return None
            return (columns[index][0] + columns[index][1]) // 2, menu_top + (top + bottom) // 2, menu_top + bottom + 1

        seen = [None]

        def agreed():
            seen.append(button())
            return seen[-1] is not None and seen[-1] == seen[-2]

        self.wait_for(agreed, "the bars in the window")
        return seen[-1]

    def visible_windows(self):
        code, found = self.xdotool("search", "--onlyvisible", "--classname", ".")
        return set(found) if code == 0 else set()

    def size(self, window):
        code, words = self.xdotool("getwindowgeometry", window)
        self.assertEqual(code, 0)
        return tuple(int(n) for n in words[words.index("Geometry:") + 1].split("x"))

    def page_in_view(self, name, below, size):
        """In a new picture of the window below a height: the top left corner of the white page, the box of the
        black figure on it (the tallest block of rows with much black, taller than any line of text) and the
        share of that box that is black; None while there is no figure."""
        self.picture(name)
        view = Image.open(self.shot_path(name)).convert("L").crop((0, below, size[0], size[1]))
        white = view.point(lambda v: 255 if v == 255 else 0)
        black = view.point(lambda v: 255 if v < 40 else 0)
        line = lambda image, y: image.crop((0, y, view.width, y + 1)).histogram()[255]
        top = next((y for y in range(view.height) if line(white, y) > 0.9 * view.width), None)
        blocks = runs([y for y in range(view.height) if line(black, y) > 50], 1)
        if top is None or not blocks:
            return None
        first, last = max(blocks, key=lambda block: block[1] - block[0])
        left = white.crop((0, top, view.width, top + 1)).getbbox()[0]
        figure = black.crop((0, first, view.width, last + 1)).getbbox()
        box = (figure[0], first, figure[2], last + 1)
        inked = black.crop(box).histogram()[255] / ((box[2] - box[0]) * (box[3] - box[1]))
        return (left, top), box, inked

    def stand_in_browser(self):
        """The desktop's browser of HTML pages, as xdg-open finds it: a script that records what it opens."""
        calls = os.path.join(self.root, "browser.calls")
        script = os.path.join(self.root, "bin/stand-in-browser")
        with open(script, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % calls)
        os.chmod(script, 0o755)
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "stand-in-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=%s %%u\nMimeType=text/html;\n"
                    % script)
        self.run_program(["xdg-mime", "default", "stand-in-browser.desktop", "text/html"], check=0)
        return calls

if __name__ == "__main__":
    unittest.main()

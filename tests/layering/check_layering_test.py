#!/usr/bin/env python3
"""The layering check itself: a small tree per case, one include in it, and
whether the check lets it pass; then the real script on a tree with bad
includes, as CTest runs it."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                      'check_layering.py')
_spec = importlib.util.spec_from_file_location('check_layering', SCRIPT)
check_layering = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layering)

# (file under src/, the include it makes, passes?)
CASES = [
    # Down the ranks and inside one folder.
    ('engine/queue/QueueModel.cpp', 'engine/queue/QueueTreeNode.h', True),
    ('engine/queue/QueueModel.cpp', 'foundation/NamingSettings.h', True),
    # The settings record only where settings are loaded, saved or edited.
    ('engine/ui/DownloadQueueView.cpp', 'foundation/Options.h', True),
    ('postprocess/ui/Par2Tab.cpp', 'foundation/Options.h', True),
    ('shell/ZendrikRuntime.cpp', 'foundation/Options.h', True),
    ('setup/SetupApply.cpp', 'foundation/Options.h', True),
    ('engine/DownloadResults.cpp', 'engine/queue/QueueModel.h', True),
    ('shell/ZendrikRuntime.cpp', 'postprocess/TPar2thread.h', True),
    ('shell/ZendrikRuntime.cpp', 'stats/StatsRecorder.h', True),
    ('engine/ui/DownTree.cpp', 'engine/queue/QueueModel.h', True),
    ('engine/ui/DownTree.cpp', 'foundation/ui/ProgressCell.h', True),
    ('postprocess/ui/Par2Tab.cpp', 'engine/ui/QueueImages.h', True),
    ('app/main.cpp', 'shell/ui/TZendrikMainForm.h', True),
    # A sideways include the table allows.
    ('engine/nzb/NzbCollectionBuilder.cpp', 'engine/queue/QueueModel.h', True),
    # Includes that are not of a library folder are not judged.
    ('engine/queue/QueueModel.cpp', 'QueueModel.moc', True),
    ('engine/queue/QueueModel.cpp', 'zendrik_version.h', True),
    # Logic into windows.
    ('engine/queue/QueueModel.cpp', 'engine/ui/DownTree.h', False),
    ('shell/ZendrikRuntime.cpp', 'shell/ui/TZendrikMainForm.h', False),
    ('postprocess/TPar2thread.cpp', 'foundation/ui/SkinColors.h', False),
    # A lower library into a higher one.
    ('foundation/Options.cpp', 'engine/queue/QueueModel.h', False),
    ('engine/DownloadResults.cpp', 'postprocess/TPar2thread.h', False),
    ('postprocess/TPar2thread.cpp', 'shell/ZendrikRuntime.h', False),
    ('shell/ui/TZendrikMainForm.cpp', 'stats/ui/StatisticsWindow.h', False),
    ('engine/ui/DownTree.cpp', 'postprocess/ui/Par2Tab.h', False),
    # A concern folder of the engine into the glue above it.
    ('engine/decode/TDecoderThread.cpp', 'engine/DownloadResults.h', False),
    # Sideways: between subsystems and between the engine's concern folders.
    ('postprocess/TPar2thread.cpp', 'stats/StatsRecorder.h', False),
    ('rss/FeedStore.cpp', 'search/XpatSearch.h', False),
    ('engine/nntp/Tleechth.cpp', 'engine/nzb/NzbReader.h', False),
    ('engine/queue/QueueModel.cpp', 'engine/nzb/NzbReader.h', False),
    ('engine/archive/RarArchive.cpp', 'engine/queue/QueueModel.h', False),
    # The engine and the post-processing get settings slices, not the record.
    ('engine/DownloadResults.cpp', 'foundation/Options.h', False),
    ('engine/nntp/ConnectionControl.h', 'foundation/Options.h', False),
    ('engine/decode/TDecoderThread.cpp', 'foundation/Options.h', False),
    ('postprocess/TPar2thread.cpp', 'foundation/Options.h', False),
]


def run_check(tree):
    return subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)


class LayeringCheck(unittest.TestCase):
    def test_cases(self):
        for path, included, passes in CASES:
            with self.subTest(path=path, include=included):
                with tempfile.TemporaryDirectory() as root:
                    src = os.path.join(root, 'src')
                    full = os.path.join(src, path)
                    os.makedirs(os.path.dirname(full))
                    with open(full, 'w') as f:
                        f.write('#pragma once\n\n#include "%s"\n#include <QString>\n' % included)
                    problems = check_layering.check(src)
                    self.assertEqual(not problems, passes, problems)
                    if not passes:
                        self.assertEqual(len(problems), 1)
                        self.assertTrue(problems[0].startswith('%s: includes "%s"' %
                                                               (path, included)), problems)

    def test_every_violation_is_named(self):
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, 'src')
            for path, text in [('foundation/A.h', '#include "engine/queue/B.h"\n'),
                               ('engine/nntp/C.cpp', '  #  include "engine/ui/D.h"\n'),
                               ('engine/nntp/E.cpp', '#include "engine/nntp/F.h"\n')]:
                os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                with open(os.path.join(src, path), 'w') as f:
                    f.write(text)
            result = run_check(src)
            self.assertEqual(result.returncode, 1)
            self.assertIn('foundation/A.h', result.stdout)
            self.assertIn('engine/nntp/C.cpp', result.stdout)
            self.assertNotIn('engine/nntp/E.cpp', result.stdout)
            self.assertIn('2 include(s) against the layering', result.stdout)


if __name__ == '__main__':
    unittest.main()

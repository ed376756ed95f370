#!/usr/bin/env python3
"""The Ansible module zendra.cvs.zendra_cvs in a play, run by Debian's ansible-playbook against
localhost with the local connection, over real checkouts made by cvs: 20 checkouts holding three
spellings of one repository's root are moved to the repository's new place. Check mode changes
nothing and shows the diff; the first run changes, cvs works again in every folder; a second run
changes nothing, the Roots' times included; a refused folder and a Root that cannot be rewritten
fail the task with the reason.

Usage: zendra_cvs_play.py ZENDRA_CVS COLLECTIONS_DIR. Exit status 77 (skipped) where cvs or
ansible-playbook is not installed.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

ZENDRA_CVS, COLLECTIONS = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)


def run(args, cwd=None, env=None):
    return subprocess.run(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True)


def roots_of(top):
    """Every Root file below top: its content and modification time."""
    found = {}
    for folder, subfolders, files in os.walk(top):
        if os.path.basename(folder) == "CVS" and "Root" in files:
            path = os.path.join(folder, "Root")
            with open(path) as stream:
                found[path] = (stream.read(), os.stat(path).st_mtime_ns)
    return found


PLAY = """
- hosts: localhost
  connection: local
  gather_facts: false
  vars:
    ansible_python_interpreter: "{{ ansible_playbook_python }}"
  tasks:
    - name: Move the checkouts to the new repository
      zendra.cvs.zendra_cvs:
        executable: "{{ zendra }}"
        path: "{{ checkouts }}"
        from: "{{ old_roots }}"
        to: "{{ new_root }}"
      register: moved
      ignore_errors: true
    - name: Keep what the module returned
      ansible.builtin.copy:
        content: "{{ moved | to_json }}"
        dest: "{{ result_file }}"
      check_mode: false
      diff: false
"""


def play(top, variables, *options):
    """Runs the play; the result of its one task on localhost."""
    result_file = os.path.join(top, "result.json")
    with open(os.path.join(top, "vars.json"), "w") as stream:
        json.dump(dict(variables, result_file=result_file), stream)
    env = dict(os.environ, HOME=os.path.join(top, "home"), ANSIBLE_COLLECTIONS_PATH=COLLECTIONS,
               ANSIBLE_NOCOLOR="1",
               ANSIBLE_LOCAL_TEMP=os.path.join(top, "home/tmp"),
               ANSIBLE_REMOTE_TEMP=os.path.join(top, "home/tmp"),
               ANSIBLE_INVENTORY_UNPARSED_WARNING="False", ANSIBLE_LOCALHOST_WARNING="False",
               ANSIBLE_RETRY_FILES_ENABLED="False")
    done = run(["ansible-playbook", "-i", "localhost,", "-e", "@vars.json", "play.yml"]
               + list(options), cwd=top, env=env)
    try:
        with open(result_file) as stream:
            result = json.load(stream)
        os.remove(result_file)
        return result
    except (OSError, ValueError):
        print(done.stdout)
        raise


def main():
    if not shutil.which("cvs") or not shutil.which("ansible-playbook"):
        print("cvs or ansible-playbook is not installed")
        return 77
    top = tempfile.mkdtemp(prefix="zendra-ansible-")
    try:
        os.makedirs(os.path.join(top, "home/tmp"))
        with open(os.path.join(top, "play.yml"), "w") as stream:
            stream.write(PLAY)
        # A repository with a module of two folders, and 20 checkouts of it, by three roots that
        # name the same repository.
        repo = os.path.join(top, "repo")
        assert run(["cvs", "-d", repo, "init"]).returncode == 0
        source = os.path.join(top, "source")
        os.makedirs(os.path.join(source, "lib"))
        for name, text in (("a.c", "int a;\n"), ("lib/b.c", "int b;\n")):
            with open(os.path.join(source, name), "w") as stream:
                stream.write(text)
        done = run(["cvs", "-Q", "-d", repo, "import", "-m", "first", "mod", "vendor", "start"],
                   cwd=source)
        assert done.returncode == 0, done.stdout
        old_roots = [repo, ":local:" + repo, ":fork:" + repo]
        checkouts = []
        for number in range(1, 21):
            name = os.path.join(top, "wc%02d" % number)
            root = old_roots[number % 3]
            done = run(["cvs", "-Q", "-d", root, "checkout", "-d", os.path.basename(name), "mod"],
                       cwd=top)
            assert done.returncode == 0, done.stdout
            checkouts.append(name)
        # The repository moves: cvs no longer works in any checkout.
        moved = os.path.join(top, "moved")
        os.rename(repo, moved)
        check(run(["cvs", "-q", "update"], cwd=checkouts[0]).returncode != 0,
              "cvs works before the change")
        variables = dict(zendra=ZENDRA_CVS, checkouts=checkouts, old_roots=old_roots,
                         new_root=moved)
        before = roots_of(top)
        check(len(before) == 40, "40 Root files checked out, not %d" % len(before))

        # Check mode: changed, the diff of every Root, nothing written.
        result = play(top, variables, "--check", "--diff")
        check(result.get("changed") is True and not result.get("failed"),
              "check mode reports changed: %s" % result)
        diff = result.get("diff", [])
        check(len(diff) == 40, "check mode diffs 40 Roots, not %d" % len(diff))
        check(all(d["after"] == moved + "\n" and d["before"].rstrip("\n") in old_roots
                  for d in diff), "the diffs hold the old and the new root")
        check(roots_of(top) == before, "check mode changed nothing")

        # The first run: changed, 40 Roots rewritten; cvs works again everywhere.
        result = play(top, variables, "--diff")
        check(result.get("changed") is True and not result.get("failed"),
              "the first run changed: %s" % result)
        check(result.get("counts", {}).get("modified") == 40, "40 Roots modified")
        check(len(result.get("diff", [])) == 40, "the first run diffs 40 Roots")
        after = roots_of(top)
        check(all(text == moved for text, _ in after.values()), "every Root holds the new root")
        for checkout in checkouts:
            done = run(["cvs", "-q", "update"], cwd=checkout)
            check(done.returncode == 0 and done.stdout == "",
                  "cvs update in %s: %s" % (checkout, done.stdout))

        # The second: nothing changed, not even a time stamp.
        result = play(top, variables, "--diff")
        check(result.get("changed") is False and not result.get("failed"),
              "the second run changed nothing: %s" % result)
        check(result.get("counts", {}).get("unchanged") == 40,
              "40 Roots unchanged: %s" % result.get("counts"))
        check(result.get("diff", []) == [], "the second run has no diff")
        check(roots_of(top) == after, "the second run left the Roots and their times")

        # Failures fail the task with the reason: a folder that is not there, and a Root that
        # cannot be rewritten (a folder in its place).
        result = play(top, dict(variables, checkouts=checkouts + [os.path.join(top, "gone")]))
        check(result.get("failed") is True and
              "You specifiy not existing folder, please change it:\n" + top + "/gone"
              in result.get("msg", ""), "a missing folder fails the task: %s" % result)
        broken = os.path.join(top, "broken")
        os.makedirs(os.path.join(broken, "CVS"))
        os.makedirs(os.path.join(broken, "sub/CVS/Root"))
        with open(os.path.join(broken, "CVS/Root"), "w") as stream:
            stream.write(repo + "\n")
        result = play(top, dict(variables, checkouts=[broken]))
        check(result.get("failed") is True and
              broken + "/sub/CVS/Root: Not a regular file" in result.get("msg", ""),
              "a Root that cannot be rewritten fails the task: %s" % result)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

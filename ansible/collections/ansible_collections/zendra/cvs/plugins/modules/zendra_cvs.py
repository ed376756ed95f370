# The Ansible module zendra.cvs.zendra_cvs: zendra-cvs run on the managed host, its JSON output read
# for what changed.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: zendra_cvs
short_description: Change the CVSROOT of CVS working copies, or delete their temporary files
description:
  - Runs C(zendra-cvs) on the managed host over one or more CVS working copies.
  - C(set-root) rewrites every C(CVS/Root) file in the trees of I(path) whose first line is one of
    the roots of I(from) (or, without I(from), each folder's own root) to the root I(to). A Root
    that holds I(to) already is left as it is, so a second identical run changes nothing.
  - C(clean) deletes the temporary files (names beginning with C(.#.)) in the trees of I(path),
    and with I(merge_backups) the merge backups C(cvs update) leaves.
  - Check mode runs C(zendra-cvs) as a dry run, which changes nothing and reports what would
    change. With C(--diff), each Root file changed (or that would be) is shown with its old and
    new root.
  - The task fails, with zendra-cvs's reasons, when a folder or root is refused, when any file
    could not be changed, or when the run was stopped.
version_added: "1.0.0"
options:
  command:
    description: What to do.
    type: str
    choices: [set-root, clean]
    default: set-root
  path:
    description: The working copies, each walked in turn; none may lie in the tree of another.
    type: list
    elements: path
    required: true
  to:
    description: The new CVSROOT. Required with C(set-root).
    type: str
  from:
    description:
      - The roots to replace, each compared with a Root file's first line without its line end.
      - When left out, each folder of I(path) is compared with its own C(CVS/Root).
    type: list
    elements: str
    default: []
  merge_backups:
    description: With C(clean), also delete the merge backups of the files C(CVS/Entries) lists.
    type: bool
    default: false
  jobs:
    description: Requests to the file system in flight (zendra-cvs -j), for checkouts on NFS or SMB.
    type: int
    default: 16
  executable:
    description: The zendra-cvs program, a path or a name looked for in the PATH.
    type: path
    default: zendra-cvs
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
notes:
  - The JSON Lines zendra-cvs writes with C(--json) are described in zendra-cvs(1).
author:
  - ZendraDUZozova developers
"""

EXAMPLES = r"""
- name: Move the build checkouts from every spelling of the old server's root
  zendra.cvs.zendra_cvs:
    path:
      - /srv/build/app
      - /srv/build/lib
    from:
      - ":pserver:ci@cvs.example.org:/cvs"
      - ":pserver:ci@cvs.example.org:/cvs/"
      - ":pserver:ci@cvs.example.org:2401/cvs"
    to: ":pserver:ci@cvs2.example.org:/cvs"

- name: Delete the temporary files and merge backups of a checkout
  zendra.cvs.zendra_cvs:
    command: clean
    path: [/home/dev/src/ports]
    merge_backups: true
"""

RETURN = r"""
counts:
  description: The counts of the run, as zendra-cvs's summary gives them (modified, unchanged,
    skipped, errors for set-root; deleted, errors for clean).
  returned: always
  type: dict
files:
  description: The files changed (or that would be, in check mode) and those that failed, each with
    its kind, path, verdict and reason, in the order of the walk.
  returned: always
  type: list
  elements: dict
summary:
  description: The last object of zendra-cvs's JSON output.
  returned: when zendra-cvs ran
  type: dict
rc:
  description: The exit status of zendra-cvs.
  returned: always
  type: int
"""

import base64
import json
import os

from ansible.module_utils.basic import AnsibleModule


def exact(record, key):
    """The exact bytes of a path or root field of zendra-cvs's JSON output."""
    if key + "_base64" in record:
        return base64.b64decode(record[key + "_base64"])
    return record[key].encode("utf-8")


def read_root(path):
    """The content of a Root file, as text to show; None where it cannot be read."""
    try:
        with open(path, "rb") as stream:
            return stream.read().decode("utf-8", "backslashreplace")
    except OSError:
        return None


def shown(text):
    """A root as a diff shows it: one line with its line end."""
    return text if text.endswith("\n") else text + "\n"


def run_zendra_cvs(module, program, dry_run):
    params = module.params
    args = [program, params["command"], "--json", "-j", str(params["jobs"])]
    if dry_run:
        args.append("-n")
    if params["command"] == "set-root":
        for root in params["from"]:
            args += ["--from", root]
    elif params["merge_backups"]:
        args.append("--merge-backups")
    args.append("--")
    if params["command"] == "set-root":
        args.append(params["to"])
    args += params["path"]
    rc, out, err = module.run_command(args, encoding=None)
    records = []
    for line in out.splitlines():
        try:
            records.append(json.loads(line.decode("utf-8")))
        except ValueError:
            module.fail_json(msg="zendra-cvs wrote a line that is no JSON", rc=rc,
                             stdout=out.decode("utf-8", "replace"),
                             stderr=err.decode("utf-8", "replace"))
    summary = records[-1] if records and records[-1].get("type") == "summary" else None
    return rc, records, summary, err.decode("utf-8", "replace")


def main():
    module = AnsibleModule(
        argument_spec=dict(
            command=dict(type="str", choices=["set-root", "clean"], default="set-root"),
            path=dict(type="list", elements="path", required=True),
            to=dict(type="str"),
            merge_backups=dict(type="bool", default=False),
            jobs=dict(type="int", default=16),
            executable=dict(type="path", default="zendra-cvs"),
            **{"from": dict(type="list", elements="str", default=[])}
        ),
        required_if=[("command", "set-root", ["to"])],
        supports_check_mode=True,
    )
    params = module.params
    if not params["path"]:
        module.fail_json(msg="path names no folder")
    program = params["executable"]
    if os.sep not in program:
        program = module.get_bin_path(program, required=True)

    # The Roots a change would rewrite, and what they hold now, for the diff: learnt from a dry
    # run before the real one (in check mode, the dry run is the run).
    before = {}
    want_diff = module._diff and params["command"] == "set-root"
    if want_diff and not module.check_mode:
        rc, records, summary, err = run_zendra_cvs(module, program, True)
        if summary is not None and rc == 0:
            for record in records:
                if record.get("type") == "file" and record["kind"] == "root" and record["changed"]:
                    path = exact(record, "path")
                    before[path] = read_root(path)

    rc, records, summary, err = run_zendra_cvs(module, program, module.check_mode)
    files = [r for r in records
             if r.get("type") == "file" and r["verdict"] in ("modified", "deleted", "error")]
    result = dict(
        changed=bool(summary and summary.get("changed")),
        rc=rc,
        files=files,
        counts=summary.get("counts", {}) if summary else {},
    )
    if summary is not None:
        result["summary"] = summary
    if want_diff:
        diffs = []
        for record in files:
            if record["kind"] != "root" or not record["changed"]:
                continue
            path = exact(record, "path")
            old = before.get(path)
            if old is None:
                old = read_root(path) if module.check_mode else ""
            diffs.append(dict(before_header=record["path"], after_header=record["path"],
                              before=shown(old or ""), after=shown(params["to"].strip())))
        result["diff"] = diffs

    if summary is None or rc != 0:
        # Why: what zendra-cvs said (a refusal, a stop), and every file that failed.
        reasons = []
        if summary is not None and summary.get("message"):
            reasons.append(summary["message"])
        for record in files:
            if record["verdict"] == "error":
                reasons.append("%s: %s" % (record["path"], record["reason"]))
        if not reasons:
            reasons.append(err.strip() or "zendra-cvs ended with status %d" % rc)
        module.fail_json(msg="\n".join(reasons), stderr=err, **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks every language's dialog texts: each template's access keys (the
letter after "&") are distinct, and every T_ text a template uses is defined.

    check_access_keys.py RESOURCES_FOLDER LANGUAGE...
"""
import re
import sys

root, languages = sys.argv[1], sys.argv[2:]
templates = re.findall(r'^(IDD_\w+) DIALOGEX(.*?)^END', open(f'{root}/dialogs.rc').read(), re.S | re.M)
faults = []
for lang in languages:
    texts = dict(re.findall(r'#define (T_\w+)\s+"(.*)"', open(f'{root}/{lang}/texts.h', 'rb').read().decode('cp1252')))
    for name, body in templates:
        keys = {}
        for macro in re.findall(r'\b(T_\w+)\b', body):
            if macro not in texts:
                faults.append(f'{lang} {name}: {macro} is not defined')
                continue
            if macro.endswith('_CAPTION'):
                continue
            for key in re.findall(r'&([^&])', texts[macro]):
                keys.setdefault(key.lower(), []).append(macro)
        for key, users in keys.items():
            if len(users) > 1:
                faults.append(f'{lang} {name}: access key "{key}" in {", ".join(users)}')
for fault in faults:
    print(fault)
sys.exit(1 if faults else 0)

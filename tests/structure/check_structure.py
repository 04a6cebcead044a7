#!/usr/bin/env python3
"""The shape of the converter, checked on its sources and its program.

1. The modules of wordsift/ (a module is a .h file with the .cpp file of the
   same name) include each other without a cycle, so that text flows one way:
   reader, spacing, symbols, cascade, output, sink.
2. The program holds no mutable global state of its own: every writable
   object in its data and bss sections belongs to the C and C++ runtime.

    check_structure.py SOURCE_DIR WORDSIFT_PROGRAM [--no-globals]
"""
import os
import re
import shutil
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

# Writable objects that the compiler and the C library put in every program.
RUNTIME = re.compile(r'^(completed\.\d+|__dso_handle|__TMC_END__|__data_start|data_start|DW\.ref\..*|'
                     r'(stdin|stdout|stderr|environ|optarg|optind|opterr|optopt)(@.*)?)$')


def module_graph(folder):
    graph = {}
    for name in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(name)
        if ext not in ('.h', '.cpp'):
            continue
        with open(os.path.join(folder, name), encoding='utf-8') as f:
            text = f.read()
        deps = graph.setdefault(stem, set())
        for inc in INCLUDE.findall(text):
            other = os.path.splitext(os.path.basename(inc))[0]
            if os.path.exists(os.path.join(folder, inc)) and other != stem:
                deps.add(other)
    return graph


def find_cycle(graph):
    """A cycle as a list of modules, or None."""
    state = {}
    stack = []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for dep in sorted(graph.get(node, ())):
            if state.get(dep) == 'open':
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        state[node] = 'done'
        stack.pop()
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def own_globals(program):
    out = subprocess.run(['objdump', '-t', program], capture_output=True, text=True, check=True).stdout
    names = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 5 or 'O' not in parts[1:4]:
            continue
        section = next((p for p in parts if p.startswith('.')), '')
        if section not in ('.data', '.bss'):
            continue
        names.append(parts[-1])
    demangled = subprocess.run(['c++filt'], input='\n'.join(names), capture_output=True, text=True).stdout.split('\n')
    return [d for d, n in zip(demangled, names) if n and not RUNTIME.match(n)]


def main():
    source, program = sys.argv[1], sys.argv[2]
    failures = 0
    graph = module_graph(os.path.join(source, 'wordsift'))
    cycle = find_cycle(graph)
    if cycle:
        print('modules include each other in a cycle: ' + ' -> '.join(cycle))
        failures += 1
    else:
        print('%d modules of wordsift/, no cycle' % len(graph))
    if '--no-globals' not in sys.argv and shutil.which('objdump'):
        found = own_globals(program)
        if found:
            print('mutable globals in %s:\n  %s' % (program, '\n  '.join(found)))
            failures += 1
        else:
            print('no mutable globals in %s' % program)
    print('%d passed, %d failed' % (2 - failures, failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

"""The elementary cycles of a small directed graph.

The graphs checked here have a handful of nodes, so a plain depth-first
search from each node is enough; each cycle is found once, from its
smallest node, and given as the list of its nodes in order.
"""


def simple_cycles(edges):
    """Every cycle of the graph {node: set of successors}, smallest node first."""
    nodes = sorted(set(edges) | {m for targets in edges.values() for m in targets})
    cycles = []
    for start in nodes:
        _walk(edges, start, [start], cycles)
    return cycles


def _walk(edges, start, path, cycles):
    for nxt in sorted(edges.get(path[-1], ())):
        if nxt == start:
            cycles.append(list(path))
        elif nxt > start and nxt not in path:
            _walk(edges, start, path + [nxt], cycles)

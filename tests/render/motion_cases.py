"""The motion files the page and graph tests show, and what each must show:
the library's node list and links, worked out by hand from the files."""

from dataclasses import dataclass, field


@dataclass
class Case:
    path: str  # from the source tree's root
    nodes: int
    next_links: list  # (from, to) pairs
    jump_links: list = field(default_factory=list)  # (from, to, "loop" or "condition")
    dangling: list = field(default_factory=list)  # (from, "next" or "jump"): names no node
    axes: int = 0  # enabled axes
    poses_on_path: int = 0  # poses met following next links from the start node
    unreachable: int = 0
    nodes_with_findings: int = 0
    loops_back_to: int = None  # the node the path meets again

    @property
    def name(self):
        return self.path.rsplit("/", 1)[-1].rsplit(".", 1)[0]


def chain(last):
    """Next links 0 -> 1 -> ... -> last."""
    return [(i, i + 1) for i in range(last)]


CASES = [
    Case("examples/wave.txt", nodes=11, next_links=chain(10),
         jump_links=[(5, 3, "loop"), (7, 2, "condition")], axes=8, poses_on_path=4),
    Case("examples/bow_utf16.txt", nodes=7, next_links=chain(6),
         jump_links=[(4, 1, "condition"), (5, 1, "loop")], axes=12, poses_on_path=2),
    Case("examples/steps_wordn.txt", nodes=4, next_links=chain(3),
         jump_links=[(2, 1, "loop")], axes=6, poses_on_path=4),
    Case("examples/sway_wordn_utf16.txt", nodes=3, next_links=chain(2) + [(2, 0)], axes=4,
         poses_on_path=3, loops_back_to=0),
    # A pose whose next node is itself.
    Case("tests/data/show/self_loop.txt", nodes=2, next_links=[(0, 1), (1, 1)], axes=2,
         poses_on_path=1, loops_back_to=1),
    # A jump to an earlier node, and a next link back to one.
    Case("tests/data/show/jump_back_wordn.txt", nodes=4, next_links=chain(3) + [(3, 1)],
         jump_links=[(2, 0, "loop")], axes=3, poses_on_path=4, loops_back_to=1),
    # Control steps only: nothing to plot.
    Case("tests/data/show/no_poses.txt", nodes=3, next_links=chain(2), axes=0),
    # Refused: pose 1's nextIndex names no pose; pose 2 is left unreached.
    Case("tests/data/show/refused_wordn.txt", nodes=3, next_links=[(0, 1)],
         dangling=[(1, "next")], axes=2, poses_on_path=2, unreachable=1,
         nodes_with_findings=2),
    # No start node in the file: the library adds node 0; pose times of 300.
    Case("tests/data/show/default_start.txt", nodes=3, next_links=chain(2), axes=2,
         poses_on_path=2, nodes_with_findings=2),
    # The start node moved to the head: its next, node 0 of the file, is now itself.
    Case("examples/start_not_first.txt", nodes=3, next_links=[(0, 0), (1, 2)], axes=2,
         unreachable=2, nodes_with_findings=3, loops_back_to=0),
    Case("tests/data/check/link_no_node.txt", nodes=3, next_links=[(0, 1)],
         dangling=[(1, "next")], axes=2, poses_on_path=1, unreachable=1,
         nodes_with_findings=2),
    # Names that are HTML and DOT.
    Case("tests/data/show/hostile_name.txt", nodes=3, next_links=chain(2), axes=1,
         poses_on_path=2),
    # A name and a format field of control characters and noncharacters.
    Case("tests/data/show/control_characters_utf16.txt", nodes=2, next_links=chain(1), axes=1,
         poses_on_path=1),
]

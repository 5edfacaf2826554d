#include "foundation/AVLtrees.h"

namespace {

inline TBalancedTree *&child(TBalancedTree *node, quint8 side) {
  return side == AVLLeft ? node->Left : node->Right;
}

// s leans to side d and must be rebalanced through its child on that side.
// Returns the new root of the subtree; heightDropped tells whether the subtree
// became one level lower than before the rotation.
TBalancedTree *rotate(TBalancedTree *s, quint8 d, bool *heightDropped) {
  const quint8 o = d ^ AVLFlip;
  TBalancedTree *r = child(s, d);
  if (r->Balance != o) {
    // Single rotation: the child becomes the subtree's root.
    const bool childBalanced = r->Balance == AVLBalanced;
    child(s, d) = child(r, o);
    child(r, o) = s;
    if (childBalanced) { // only after a deletion
      s->Balance = d;
      r->Balance = o;
    } else {
      s->Balance = AVLBalanced;
      r->Balance = AVLBalanced;
    }
    if (heightDropped) {
      *heightDropped = !childBalanced;
    }
    return r;
  }
  // Double rotation through the grandchild on the other side.
  TBalancedTree *g = child(r, o);
  child(r, o) = child(g, d);
  child(g, d) = r;
  child(s, d) = child(g, o);
  child(g, o) = s;
  if (g->Balance == d) {
    s->Balance = o;
    r->Balance = AVLBalanced;
  } else if (g->Balance == o) {
    s->Balance = AVLBalanced;
    r->Balance = d;
  } else {
    s->Balance = AVLBalanced;
    r->Balance = AVLBalanced;
  }
  g->Balance = AVLBalanced;
  if (heightDropped) {
    *heightDropped = true;
  }
  return g;
}

int sign(int value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

} // namespace

// --- nodes

TAVLtreeNode::~TAVLtreeNode() {
  // Key nodes have already taken themselves out; a node class of its own
  // that is still in a tree here cannot be compared any more.
  Q_ASSERT(!Owner);
}

void TAVLtreeNode::TakeOut() {
  if (Owner) {
    Owner->RemoveNode(this);
  }
}

TUIntKeyAVLtreeNode::TUIntKeyAVLtreeNode(TUIntKeyAVLtree *Tree, quint32 Key) : Key(Key) {
  if (Tree && !Tree->Insert(this)) {
    throw EAVLtreeException(
        QStringLiteral("Attempt to insert duplicate key $%1 into %2")
            .arg(QString::number(Key, 16).rightJustified(8, QLatin1Char('0')).toUpper(),
                 Tree->ClassName()));
  }
}

TUIntKeyAVLtreeNode::~TUIntKeyAVLtreeNode() {
  TakeOut();
}

int TUIntKeyAVLtreeNode::CompareTo(const TBalancedTree *Other) const {
  const quint32 other = static_cast<const TUIntKeyAVLtreeNode *>(Other)->Key;
  return Key < other ? -1 : Key > other ? 1 : 0;
}

TStringKeyAVLtreeNode::TStringKeyAVLtreeNode(TStringKeyAVLtree *Tree, const QString &Key)
    : Key(Key) {
  if (Tree && !Tree->Insert(this)) {
    throw EAVLtreeException(
        QStringLiteral("Attempt to insert duplicate key '%1' into %2").arg(Key, Tree->ClassName()));
  }
}

TStringKeyAVLtreeNode::~TStringKeyAVLtreeNode() {
  TakeOut();
}

int TStringKeyAVLtreeNode::CompareTo(const TBalancedTree *Other) const {
  const QString &other = static_cast<const TStringKeyAVLtreeNode *>(Other)->Key;
  if (const auto *tree = dynamic_cast<const TStringKeyAVLtree *>(Owner)) {
    return tree->CompareKeys(Key, other);
  }
  return sign(QString::compare(Key, other, Qt::CaseInsensitive));
}

// --- tree

TAVLtree::~TAVLtree() {
  Clear();
}

int TAVLtree::CompareNodes(const TAVLtreeNode *A, const TAVLtreeNode *B) const {
  return A->CompareTo(B);
}

TAVLtreeNode *TAVLtree::InsertNode(TAVLtreeNode *Node) {
  if (!Node) {
    return nullptr;
  }
  if (Node->Owner == this) {
    return Node;
  }
  Node->TakeOut();
  if (!Accepts(Node)) {
    return nullptr;
  }
  Node->Left = Node->Right = nullptr;
  Node->Balance = AVLBalanced;
  if (!m_root) {
    m_root = Node;
    Node->Owner = this;
    ++m_count;
    return Node;
  }

  // One pass down, remembering the deepest node that leans to a side (s) and
  // the link that points to it.
  TBalancedTree **sLink = &m_root;
  TBalancedTree *s = m_root;
  TBalancedTree *p = m_root;
  for (;;) {
    const int order = CompareNodes(Node, static_cast<TAVLtreeNode *>(p));
    if (order == 0) {
      return nullptr;
    }
    const quint8 side = order < 0 ? AVLLeft : AVLRight;
    p->Direction = side;
    TBalancedTree *&next = child(p, side);
    if (!next) {
      next = Node;
      break;
    }
    if (next->Balance != AVLBalanced) {
      sLink = &next;
      s = next;
    }
    p = next;
  }
  Node->Owner = this;
  ++m_count;

  // Every node below s on the path was balanced and now leans to the side taken.
  for (TBalancedTree *q = child(s, s->Direction); q != Node; q = child(q, q->Direction)) {
    q->Balance = q->Direction;
  }
  const quint8 side = s->Direction;
  if (s->Balance == AVLBalanced) {
    s->Balance = side;
  } else if (s->Balance != side) {
    s->Balance = AVLBalanced;
  } else {
    *sLink = rotate(s, side, nullptr);
  }
  return Node;
}

void TAVLtree::RemoveNode(TAVLtreeNode *Node) {
  m_path.clear();
  TBalancedTree **link = &m_root;
  while (*link != Node) {
    if (!*link) {
      return; // not reachable: leave the tree alone
    }
    const int order = CompareNodes(Node, static_cast<TAVLtreeNode *>(*link));
    if (order == 0) {
      return;
    }
    const quint8 side = order < 0 ? AVLLeft : AVLRight;
    m_path.push_back({link, side});
    link = &child(*link, side);
  }

  TBalancedTree **nodeLink = link;
  if (!Node->Right) {
    *nodeLink = Node->Left;
  } else if (!Node->Right->Left) {
    TBalancedTree *r = Node->Right;
    r->Left = Node->Left;
    r->Balance = Node->Balance;
    *nodeLink = r;
    m_path.push_back({nodeLink, AVLRight});
  } else {
    // The in-order successor (leftmost node of the right subtree) takes the
    // node's place; its own right subtree takes the successor's place.
    const size_t nodeStep = m_path.size();
    m_path.push_back({nodeLink, AVLRight});
    TBalancedTree **successorLink = &Node->Right;
    while ((*successorLink)->Left) {
      m_path.push_back({successorLink, AVLLeft});
      successorLink = &(*successorLink)->Left;
    }
    TBalancedTree *successor = *successorLink;
    *successorLink = successor->Right;
    successor->Left = Node->Left;
    successor->Right = Node->Right;
    successor->Balance = Node->Balance;
    *nodeLink = successor;
    m_path[nodeStep + 1].link = &successor->Right; // was the removed node's link
  }
  Node->Owner = nullptr;
  Node->Left = Node->Right = nullptr;
  Node->Balance = AVLBalanced;
  --m_count;

  // Back towards the root: the subtree on the recorded side became lower.
  for (size_t i = m_path.size(); i-- > 0;) {
    TBalancedTree **stepLink = m_path[i].link;
    TBalancedTree *n = *stepLink;
    const quint8 side = m_path[i].side;
    if (n->Balance == AVLBalanced) {
      n->Balance = side ^ AVLFlip;
      break;
    }
    if (n->Balance == side) {
      n->Balance = AVLBalanced;
      continue;
    }
    bool dropped = false;
    *stepLink = rotate(n, side ^ AVLFlip, &dropped);
    if (!dropped) {
      break;
    }
  }
}

TAVLtreeNode *TAVLtree::FirstThat(const std::function<bool(TAVLtreeNode *)> &Test) const {
  const std::function<TAVLtreeNode *(TBalancedTree *)> walk =
      [&](TBalancedTree *n) -> TAVLtreeNode * {
    if (!n) {
      return nullptr;
    }
    if (TAVLtreeNode *found = walk(n->Left)) {
      return found;
    }
    auto *node = static_cast<TAVLtreeNode *>(n);
    if (Test(node)) {
      return node;
    }
    return walk(n->Right);
  };
  return walk(m_root);
}

void TAVLtree::Clear() {
  // Rotate left children up until none is left, freeing each node that has
  // no left child: every node once, without recursion or a stack.
  TBalancedTree *n = m_root;
  m_root = nullptr;
  m_count = 0;
  while (n) {
    if (TBalancedTree *l = n->Left) {
      n->Left = l->Right;
      l->Right = n;
      n = l;
      continue;
    }
    TBalancedTree *next = n->Right;
    auto *node = static_cast<TAVLtreeNode *>(n);
    node->Owner = nullptr;
    node->Right = nullptr;
    delete node;
    n = next;
  }
}

// --- unsigned keys

TUIntKeyAVLtree::TUIntKeyAVLtree(NodeClass nodeClass) : m_nodeClass(std::move(nodeClass)) {}

TUIntKeyAVLtree::~TUIntKeyAVLtree() = default;

TUIntKeyAVLtreeNode *TUIntKeyAVLtree::Add(quint32 Key) {
  if (Find(Key)) {
    return nullptr;
  }
  TUIntKeyAVLtreeNode *node = m_nodeClass(Key);
  if (!Insert(node)) {
    delete node;
    return nullptr;
  }
  return node;
}

TUIntKeyAVLtreeNode *TUIntKeyAVLtree::Find(quint32 Key) const {
  TBalancedTree *n = Root();
  while (n) {
    const quint32 key = static_cast<TUIntKeyAVLtreeNode *>(n)->Key;
    if (Key == key) {
      return static_cast<TUIntKeyAVLtreeNode *>(n);
    }
    n = Key < key ? n->Left : n->Right;
  }
  return nullptr;
}

int TUIntKeyAVLtree::CompareNodes(const TAVLtreeNode *A, const TAVLtreeNode *B) const {
  const quint32 a = static_cast<const TUIntKeyAVLtreeNode *>(A)->Key;
  const quint32 b = static_cast<const TUIntKeyAVLtreeNode *>(B)->Key;
  return a < b ? -1 : a > b ? 1 : 0;
}

bool TUIntKeyAVLtree::Accepts(const TAVLtreeNode *Node) const {
  return dynamic_cast<const TUIntKeyAVLtreeNode *>(Node) != nullptr;
}

// --- string keys

TStringKeyAVLtree::TStringKeyAVLtree(NodeClass nodeClass) : m_nodeClass(std::move(nodeClass)) {}

TStringKeyAVLtree::~TStringKeyAVLtree() = default;

TStringKeyAVLtreeNode *TStringKeyAVLtree::Add(const QString &Key) {
  if (Find(Key)) {
    return nullptr;
  }
  TStringKeyAVLtreeNode *node = m_nodeClass(Key);
  if (!Insert(node)) {
    delete node;
    return nullptr;
  }
  return node;
}

TStringKeyAVLtreeNode *TStringKeyAVLtree::Find(const QString &Key) const {
  TBalancedTree *n = Root();
  while (n) {
    auto *node = static_cast<TStringKeyAVLtreeNode *>(n);
    const int order = CompareKeys(Key, node->Key);
    if (order == 0) {
      return node;
    }
    n = order < 0 ? n->Left : n->Right;
  }
  return nullptr;
}

int TStringKeyAVLtree::CompareKeys(const QString &A, const QString &B) const {
  return sign(QString::compare(A, B, Qt::CaseInsensitive));
}

int TStringKeyAVLtree::CompareNodes(const TAVLtreeNode *A, const TAVLtreeNode *B) const {
  return CompareKeys(static_cast<const TStringKeyAVLtreeNode *>(A)->Key,
                     static_cast<const TStringKeyAVLtreeNode *>(B)->Key);
}

bool TStringKeyAVLtree::Accepts(const TAVLtreeNode *Node) const {
  return dynamic_cast<const TStringKeyAVLtreeNode *>(Node) != nullptr;
}

#pragma once

#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// Balanced search trees whose nodes know the tree they belong to. A map is a
// tree class with a node class that adds a payload; deleting a node takes it
// out of its tree, and deleting a tree deletes its nodes. Insertion, deletion
// and destruction are non-recursive and need no allocation besides the node.
// A tree and its nodes are used by one thread at a time.

class EAVLtreeException : public std::runtime_error {
public:
  explicit EAVLtreeException(const QString &message) : std::runtime_error(message.toStdString()) {}
  QString message() const { return QString::fromStdString(what()); }
};

// Codes of Balance (the taller side) and Direction (the side taken). The two
// sides flip into each other by XOR with AVLFlip.
inline constexpr quint8 AVLBalanced = 0;
inline constexpr quint8 AVLLeft = 1;
inline constexpr quint8 AVLRight = 2;
inline constexpr quint8 AVLFlip = AVLLeft ^ AVLRight;

class TBalancedTree {
public:
  TBalancedTree() = default;
  TBalancedTree(const TBalancedTree &) = delete;
  TBalancedTree &operator=(const TBalancedTree &) = delete;
  virtual ~TBalancedTree() = default;

  // Order of this node against another: negative, 0 or positive.
  virtual int CompareTo(const TBalancedTree *Other) const = 0;

  TBalancedTree *Left = nullptr;
  TBalancedTree *Right = nullptr;
  quint8 Balance = AVLBalanced;
  quint8 Direction = AVLBalanced; // scratch: the side last taken from here
};

class TAVLtree;

class TAVLtreeNode : public TBalancedTree {
public:
  // A node still in a tree here must have been taken out by its subclass (the
  // key nodes do it in their destructors, while their key still exists).
  ~TAVLtreeNode() override;

  // Takes the node out of its tree; nothing when it is in none.
  void TakeOut();

  TAVLtree *Owner = nullptr; // the tree holding the node, or null
};

class TAVLtree {
public:
  TAVLtree() = default;
  TAVLtree(const TAVLtree &) = delete;
  TAVLtree &operator=(const TAVLtree &) = delete;
  // Deletes every node (each node's own destructor runs).
  virtual ~TAVLtree();

  // Attaches Node to this tree, first taking it out of another tree. Returns
  // Node when it belongs to this tree afterwards, null when the tree already
  // held an equal key (Node then belongs to no tree) or Node is of a kind this
  // tree does not hold.
  virtual TAVLtreeNode *InsertNode(TAVLtreeNode *Node);
  bool Insert(TAVLtreeNode *Node) { return InsertNode(Node) == Node; }

  // In-order (ascending) walk calling Test until it returns true; that node,
  // or null.
  TAVLtreeNode *FirstThat(const std::function<bool(TAVLtreeNode *)> &Test) const;

  void Clear(); // deletes every node
  TAVLtreeNode *Root() const { return static_cast<TAVLtreeNode *>(m_root); }
  qsizetype Count() const { return m_count; }
  virtual QString ClassName() const { return QStringLiteral("TAVLtree"); }

protected:
  // Order of two nodes of this tree; the nodes' CompareTo by default.
  virtual int CompareNodes(const TAVLtreeNode *A, const TAVLtreeNode *B) const;
  virtual bool Accepts(const TAVLtreeNode *) const { return true; }

private:
  friend class TAVLtreeNode;
  struct PathStep {
    TBalancedTree **link; // the link that points to the node
    quint8 side;          // the side taken from it
  };

  void RemoveNode(TAVLtreeNode *Node);

  TBalancedTree *m_root = nullptr;
  qsizetype m_count = 0;
  std::vector<PathStep> m_path; // deletion scratch, grows with the tree's height
};

class TUIntKeyAVLtree;
class TStringKeyAVLtree;

class TUIntKeyAVLtreeNode : public TAVLtreeNode {
public:
  // Inserts the node into Tree when given; a present key raises
  // EAVLtreeException ("Attempt to insert duplicate key $0000002A into ...").
  explicit TUIntKeyAVLtreeNode(TUIntKeyAVLtree *Tree, quint32 Key);
  ~TUIntKeyAVLtreeNode() override;
  int CompareTo(const TBalancedTree *Other) const override;

  quint32 Key;
};

class TStringKeyAVLtreeNode : public TAVLtreeNode {
public:
  // As for unsigned keys ("Attempt to insert duplicate key 'abc' into ...").
  explicit TStringKeyAVLtreeNode(TStringKeyAVLtree *Tree, const QString &Key);
  ~TStringKeyAVLtreeNode() override;
  // Through the owning tree's CompareKeys (case-insensitive without one).
  int CompareTo(const TBalancedTree *Other) const override;

  QString Key;
};

// The node class a tree's Add creates: Add passes no tree.
template <typename Node> auto avlNodeClass() {
  return [](const auto &key) { return new Node(nullptr, key); };
}

class TUIntKeyAVLtree : public TAVLtree {
public:
  using NodeClass = std::function<TUIntKeyAVLtreeNode *(quint32)>;
  explicit TUIntKeyAVLtree(NodeClass nodeClass = avlNodeClass<TUIntKeyAVLtreeNode>());
  ~TUIntKeyAVLtree() override;

  // A new node for Key, or null (and no new node) when Key is present.
  TUIntKeyAVLtreeNode *Add(quint32 Key);
  TUIntKeyAVLtreeNode *Find(quint32 Key) const;
  QString ClassName() const override { return QStringLiteral("TUIntKeyAVLtree"); }

protected:
  int CompareNodes(const TAVLtreeNode *A, const TAVLtreeNode *B) const override;
  bool Accepts(const TAVLtreeNode *Node) const override;

private:
  NodeClass m_nodeClass;
};

class TStringKeyAVLtree : public TAVLtree {
public:
  using NodeClass = std::function<TStringKeyAVLtreeNode *(const QString &)>;
  explicit TStringKeyAVLtree(NodeClass nodeClass = avlNodeClass<TStringKeyAVLtreeNode>());
  ~TStringKeyAVLtree() override;

  TStringKeyAVLtreeNode *Add(const QString &Key);
  TStringKeyAVLtreeNode *Find(const QString &Key) const;
  // -1, 0 or 1; keys that differ only in letter case are equal. A subclass may
  // change the order (it must stay a strict weak order).
  virtual int CompareKeys(const QString &A, const QString &B) const;
  QString ClassName() const override { return QStringLiteral("TStringKeyAVLtree"); }

protected:
  int CompareNodes(const TAVLtreeNode *A, const TAVLtreeNode *B) const override;
  bool Accepts(const TAVLtreeNode *Node) const override;

private:
  NodeClass m_nodeClass;
};

// Indexed triangle meshes with full edge adjacency, drawn from buffer objects (or, where
// OpenGL has none, from a display list).
//
// Vertices are stored in OpenGL's interleaved T2F_N3F_V3F layout, optionally with a second
// set of texture coordinates for texture unit 1 (light maps). Every vertex knows its edges,
// every edge its two vertices and the triangles that use it, every triangle its three
// edges; the shadow code walks these to find silhouettes. Edges are undirected: a
// neighbour's (B, A) is the same edge as (A, B). Nothing is ever removed, so indices stay
// valid until Clear.
//
// A builder: optionally Clear; set FVertices.HasTexCoords2 if it wants light-map
// coordinates (after Clear, before sizing the vertices); FVertices.SetCount(final number)
// and write every vertex (and TexCoords2 entry) directly; FTriangles.SetCapacity(final
// number); AddTriangle for every triangle; Upload once.
//
// Storage grows to exactly the size asked for, so size the vertices and reserve the
// triangles up front. Main thread only (OpenGL).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/GLNames.h"
#include "sim/Geometry.h"
#include "platform/Component.h"

// Exactly what GL_T2F_N3F_V3F reads, tightly packed.
struct TMeshVertex {
  TVector2 TexCoord;  // s, t
  TVector3 Normal;
  TVector3 Position;
};
static_assert(sizeof(TMeshVertex) == 32, "interleaved T2F_N3F_V3F vertex");

// A growable list of indices, sized exactly.
struct TIndexList {
  int32_t Count = 0;
  std::vector<int32_t> Indices;  // Indices.size() == Count

  // Resizes to exactly N entries; new ones are 0.
  void SetCount(int32_t N);
  void Add(int32_t Index);
  int32_t operator[](int32_t I) const { return Indices[static_cast<size_t>(I)]; }
};

// Flag bytes: bit 0 set = entry in use. A triangle is drawn when (flag & 3) == 1.
constexpr uint8_t MeshFlagUsed = 1;

struct TMeshVertices {
  int32_t Count = 0;
  int32_t Capacity = 0;
  std::vector<TMeshVertex> Vertices;
  std::vector<TIndexList> EdgeLists;  // per vertex: the edges ending there, in creation order
  std::vector<uint8_t> Flags;
  bool HasTexCoords2 = false;
  std::vector<TVector2> TexCoords2;  // unit 1's coordinates; sized only while HasTexCoords2

  // Every array to exactly N entries (new entries zero). Count drops to N if it was larger.
  void SetCapacity(int32_t N);
  // Grows the capacity first when N exceeds it; a smaller N only lowers Count.
  void SetCount(int32_t N);
};

using TTriangleIndices = std::array<int32_t, 3>;
using TEdgeIndices = std::array<int32_t, 2>;

struct TMeshTriangles {
  int32_t Count = 0;
  int32_t Capacity = 0;
  std::vector<TTriangleIndices> Vertices;  // winding as given to AddTriangle; OpenGL's index data
  std::vector<TTriangleIndices> Edges;     // edge k joins vertex k and vertex (k + 1) mod 3
  std::vector<uint8_t> Flags;

  void SetCapacity(int32_t N);
  void SetCount(int32_t N);
  int32_t Add();  // the new entry's index
};

struct TMeshEdges {
  int32_t Count = 0;
  int32_t Capacity = 0;
  std::vector<TEdgeIndices> Vertices;      // in the order of the triangle that created the edge
  std::vector<TIndexList> TriangleLists;  // the triangles using it, in the order added
  std::vector<uint8_t> Flags;

  void SetCapacity(int32_t N);
  void SetCount(int32_t N);
  int32_t Add();
};

class TTriangleMesh : public TObject {
 public:
  TTriangleMesh() = default;
  // Deletes the buffers or the display list (if any); needs the context to be current.
  ~TTriangleMesh() override = default;
  TTriangleMesh(const TTriangleMesh &) = delete;
  TTriangleMesh &operator=(const TTriangleMesh &) = delete;

  // Frees every array and zeroes the three lists, HasTexCoords2 included. The buffer and
  // display list names are kept, so the next Upload refills the same ones.
  void Clear();
  // Appends the triangle (V0, V1, V2), finding or creating its three edges (while
  // FKeepsAdjacency); returns its index. Raises EInvalidOperation when an index is not a
  // vertex of the mesh.
  int32_t AddTriangle(int32_t V0, int32_t V1, int32_t V2);
  // The edge joining A and B in either direction, created (A, B) if there is none yet.
  int32_t FindOrAddEdge(int32_t A, int32_t B);
  // Copies the current vertices and drawable triangles to OpenGL: into FVertexBuffer and
  // FIndexBuffer while kgl::BufferObjects is set (made on first use), else compiled into
  // FDisplayList (made on first use). Later changes to the arrays show only after the
  // next Upload. From a list, unit 1 gets TexCoords2 only when HasTexCoords2 and
  // kgl::ARB_multitexture are set now; from buffers, when both are set at each Render.
  // Without FKeepsArrays the mesh is then cleared (as Clear) once OpenGL holds its copy.
  void Upload();
  // Draws from the buffers, else calls the display list, else draws directly from the
  // arrays. Binds no texture and sets no colour. After drawing from the buffers the vertex
  // arrays are switched off and no buffer is bound.
  void Render();

  TGLBuffer FVertexBuffer;      // vertices, then unit 1's coordinates; 0 unless uploaded so
  TGLBuffer FIndexBuffer;       // the drawable triangles' vertex indices
  TGLDisplayList FDisplayList;  // 0 unless uploaded without buffer objects
  // Whether AddTriangle records edges (and so vertex edge lists and edge triangle lists).
  // Only a mesh whose silhouette is searched needs them; without, a triangle's three edge
  // indices are -1 and the edge list stays empty. Set before the first AddTriangle; Clear
  // keeps it.
  bool FKeepsAdjacency = true;
  // Whether the arrays stay after Upload. A mesh that is only ever drawn needs none of
  // them once OpenGL holds its copy; to change it, fill it again and Upload. Clear keeps it.
  bool FKeepsArrays = true;
  TMeshTriangles FTriangles;
  TMeshVertices FVertices;
  TMeshEdges FEdges;

 private:
  // The drawable triangles' vertex indices in triangle order.
  std::vector<uint32_t> DrawableIndices() const;
  void DrawArrays();
  bool UploadToBuffers();
  void DrawBuffers();

  GLsizei FIndexCount = 0;  // in FIndexBuffer
  GLenum FIndexType = GL_UNSIGNED_INT;
  bool FBufferHasTexCoords2 = false;  // after the vertices, at FTexCoords2Offset
  size_t FTexCoords2Offset = 0;       // bytes
};
